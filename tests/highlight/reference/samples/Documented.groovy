package demo

import groovy.transform.CompileStatic

/**
 * Keeps a running total of <b>numbers</b>.
 *
 * <p>Use {@link #add(int)} to add and {@code total()} to read;
 * see {@link java.util.List#size() the list size}.</p>
 *
 * @author Ana Souza
 * @since 1.2
 * @see Counter
 */
@CompileStatic
class Totalizer {
    private int sum = 0

    /**
     * Adds a value.
     * @param value the number to add, {@code >= 0}
     * @return this totalizer, for chaining
     * @throws IllegalArgumentException when value is negative
     * @deprecated use {@link #plus(int)}
     */
    Totalizer add(int value) {
        if (value < 0) throw new IllegalArgumentException("negative: $value")
        sum += value
        this
    }

    /** The sum so far. {@inheritDoc} */
    int total() { sum }

    /* a plain block comment, not documentation */
    static void main(String[] args) {
        def t = new Totalizer().add(1).add(2)
        println "total = ${t.total()}" // 3
    }
}
