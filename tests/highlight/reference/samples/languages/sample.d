module demo;

import std.stdio, std.algorithm : map, filter;

/// A templated struct.
struct Stack(T) {
    private T[] items;
    void push(T x) @safe pure { items ~= x; }
    T pop() { auto x = items[$ - 1]; items = items[0 .. $ - 1]; return x; }
    @property bool empty() const { return items.length == 0; }
}

void main() {
    Stack!int s;
    foreach (i; 0 .. 5) s.push(i * 2);
    auto evens = [1, 2, 3, 4].filter!(x => x % 2 == 0).map!(x => x * 1.5);
    writefln("%s %s", evens, q{token string});
    string r = r"raw\n" ~ `wysiwyg` ~ "esc\t";
    /+ nested /+ comment +/ +/
    enum E { a = 0x10, b = 0b101 }
}
