-- The benchmark's table: :rows rows in five regions, read in region order through an index.
CREATE TABLE items (id INTEGER PRIMARY KEY, region TEXT NOT NULL, customer TEXT NOT NULL,
                    day DATE NOT NULL, qty INTEGER NOT NULL, amount CURRENCY NOT NULL);
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :rows)
INSERT INTO items
SELECT i,
       CASE i % 5 WHEN 0 THEN 'North' WHEN 1 THEN 'South' WHEN 2 THEN 'East' WHEN 3 THEN 'West' ELSE 'Central' END,
       'Customer ' || (i * 7919 % 100000),
       printf('2026-%02d-%02d', 1 + i % 12, 1 + i % 28),
       i % 97,
       (i % 10007) / 100.0
FROM n WHERE i <= :rows;
COMMIT;
CREATE INDEX items_region ON items (region, id);
