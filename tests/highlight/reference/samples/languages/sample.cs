using System;
using System.Collections.Generic;
using System.Linq;

namespace Demo
{
    /// <summary>A sample class.</summary>
    public sealed class Greeter<T> where T : class
    {
        private readonly Dictionary<string, int> _counts = new();
        public string Name { get; init; } = "world";

        public async Task<int> RunAsync(IEnumerable<string> words)
        {
            var query = from w in words where w.Length > 2 orderby w select w.ToUpper();
            foreach (var w in query)
            {
                _counts[w] = _counts.TryGetValue(w, out var n) ? n + 1 : 1;
            }
            string s = $"Hello, {Name}! {_counts.Count:D3} @\"verbatim\"";
            var raw = @"C:\path\file";
            await Task.Delay(10);
            return _counts.Values.Sum() switch { 0 => -1, var x when x > 10 => 10, _ => 0 };
        }
    }
    #region helpers
    internal record Point(double X, double Y);
    #endregion
}
