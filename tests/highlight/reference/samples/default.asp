<%@ Language="VBScript" CodePage=65001 %>
<%
Option Explicit
' Greets the visitor and lists the recent orders.
Dim conn, rs, count
Set conn = Server.CreateObject("ADODB.Connection")
conn.Open Application("ConnectionString")
Set rs = conn.Execute("SELECT TOP 10 id, total FROM orders ORDER BY id DESC")
count = 0

Function FormatTotal(value)
    If IsNull(value) Then
        FormatTotal = "-"
    Else
        FormatTotal = FormatNumber(value, 2)
    End If
End Function
%>
<html>
<head><title>Pedidos</title></head>
<body>
<%-- server-side comment, never sent --%>
<h1>Olá, <%= Server.HTMLEncode(Request.QueryString("name")) %>!</h1>
<table border="1">
<% Do While Not rs.EOF
     count = count + 1 %>
  <tr class="<% If count Mod 2 = 0 Then Response.Write "even" Else Response.Write "odd" End If %>">
    <td><%= rs("id") %></td>
    <td align="right"><%= FormatTotal(rs("total")) %></td>
  </tr>
<%   rs.MoveNext
   Loop
   rs.Close
   conn.Close %>
</table>
<p>Total: <%= count %> pedidos &amp; 3.5 itens</p>
</body>
</html>
