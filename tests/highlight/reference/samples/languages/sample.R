# Summary statistics
library(stats)
summarise <- function(x, na.rm = TRUE, ...) {
  if (!is.numeric(x)) stop("x must be numeric")
  m <- mean(x, na.rm = na.rm)
  s <- sd(x, na.rm = na.rm)
  list(mean = m, sd = s, n = length(x), label = 'stats')
}
df <- data.frame(a = c(1, 2, NA, 4L), b = letters[1:4])
res <- summarise(df$a)
for (i in seq_len(nrow(df))) cat(sprintf("%d: %s\n", i, df$b[i]))
x <- df |> subset(a > 1) %>% head(2)
TRUE && FALSE || NULL; 1e-3; 0x1F; Inf; -Inf
