% Solve a linear system
function x = solve_demo(n)
    A = rand(n) + n * eye(n);   % diagonally dominant
    b = (1:n)';
    x = A \ b;
    fprintf('residual: %g\n', norm(A*x - b));
    if any(isnan(x))
        error('solve:nan', "NaN in solution");
    end
    for k = 1:numel(x)
        s.("f" + k) = x(k)';
    end
end
%{
block comment
%}
