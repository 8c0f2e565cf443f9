(* An OCaml module. (* nested *) *)
module StringMap = Map.Make (String)

type shape =
  | Circle of float
  | Rect of { w : float; h : float }

let area = function
  | Circle r -> Float.pi *. r *. r
  | Rect { w; h } -> w *. h

let rec fact n = if n <= 1 then 1 else n * fact (n - 1)

let () =
  let shapes = [ Circle 1.0; Rect { w = 2.; h = 3.5 } ] in
  List.iter (fun s -> Printf.printf "%.2f\n" (area s)) shapes;
  let m = StringMap.(empty |> add "a" 1) in
  print_endline ("count: " ^ string_of_int (StringMap.cardinal m) ^ {|raw|});
  ignore (fact 5, 'c', 0x1F, `Poly)
