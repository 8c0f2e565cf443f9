-- Schema for the shop.
CREATE TABLE IF NOT EXISTS orders (
    id          SERIAL PRIMARY KEY,
    customer_id INTEGER NOT NULL REFERENCES customers (id) ON DELETE CASCADE,
    total       NUMERIC(10, 2) DEFAULT 0.00,
    created_at  TIMESTAMP WITH TIME ZONE DEFAULT now(),
    note        TEXT
);

/* Orders of the last week,
   with their customers. */
SELECT o.id, c.name AS customer, SUM(o.total) AS total
FROM orders o
    INNER JOIN customers c ON c.id = o.customer_id
WHERE o.created_at > CURRENT_DATE - INTERVAL '7 days'
  AND c.name LIKE 'A%' OR c.email IS NULL
GROUP BY o.id, c.name
HAVING COUNT(*) > 1
ORDER BY total DESC
LIMIT 10;

INSERT INTO orders (customer_id, total, note) VALUES (1, 19.90, 'it''s "quoted"');
UPDATE orders SET total = total * 1.1 WHERE id IN (SELECT id FROM orders WHERE total < 5);
DROP INDEX IF EXISTS idx_orders_created;
