<%@ page contentType="text/html; charset=UTF-8" pageEncoding="UTF-8" %>
<%@ page import="java.util.*, java.time.LocalDate" %>
<%@ taglib prefix="c" uri="http://java.sun.com/jsp/jstl/core" %>
<%-- Lists the items of the cart. --%>
<%!
    /** Formats a price in cents as reais. */
    private static String price(long cents) {
        return String.format("R$ %d,%02d", cents / 100, cents % 100);
    }
%>
<%
    List<String> items = (List<String>) session.getAttribute("items");
    if (items == null) {
        items = new ArrayList<>();
    }
    int count = items.size(); // how many
%>
<!DOCTYPE html>
<html>
<head>
  <title>Carrinho (<%= count %>)</title>
</head>
<body>
  <h1>Hoje: <%= LocalDate.now() %></h1>
  <c:if test="${not empty param.msg and count > 0}">
    <p class="msg">${param.msg}</p>
  </c:if>
  <ul>
  <% for (String item : items) { %>
    <li title="<%= item.toUpperCase() %>"><%= item %> &ndash; <%= price(1999L) %></li>
  <% } %>
  </ul>
  <p>Total: ${cart.total * 1.1 + 2}</p>
</body>
</html>
