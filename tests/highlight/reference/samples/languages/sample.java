package demo.app;

import java.util.*;
import java.util.function.Function;

/**
 * Demo with {@code generics} and <b>lambdas</b>.
 * @param <T> the type
 */
@SuppressWarnings("unchecked")
public final class A<T extends Comparable<T>> implements Iterable<T> {
    private static final long SERIAL = 0x7FFF_FFFFL;
    private final List<T> items = new ArrayList<>();

    public A(T... values) { Collections.addAll(items, values); }

    @Override
    public Iterator<T> iterator() { return items.iterator(); }

    public <R> List<R> map(Function<? super T, ? extends R> f) {
        var out = new ArrayList<R>(items.size());
        for (T t : items) out.add(f.apply(t));
        return out;
    }

    record Pair(String k, int v) {}

    public static void main(String[] args) throws Exception {
        A<String> a = new A<>("x", "y\t\"z\"");
        String text = """
            multi-line
            text block \
            """;
        switch (args.length) {
            case 0 -> System.out.println(a.map(String::length));
            default -> { int n = args.length > 1 ? 2 : 1; char c = 'q'; }
        }
        Runnable r = () -> System.err.printf("%d%n", 1 << 3);
        // line comment
    }
}
