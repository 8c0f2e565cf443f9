<%
  # Reads the query and prepares the rows.
  set query [ns_queryget q ""]
  set rows [list]
  foreach {name size} {alpha 10 beta 20 gamma 30} {
      if {[string match "*$query*" $name]} {
          lappend rows [list $name [expr {$size * 1.5}]]
      }
  }
%>
<html>
<head><title>Busca: <%= [ns_quotehtml $query] %></title></head>
<body>
<h1>Resultados</h1>
<table class="results">
<% foreach row $rows { %>
  <tr><td><%= [lindex $row 0] %></td><td align="right"><%= [format %.2f [lindex $row 1]] %></td></tr>
<% } %>
</table>
<p>Total: <%= [llength $rows] %> &mdash; <a href="/busca?q=<%= [ns_urlencode $query] %>">repetir</a></p>
<%
  proc footer {year} {
      return "&copy; $year"
  }
  ns_adp_puts [footer 2024]
%>
</body>
</html>
