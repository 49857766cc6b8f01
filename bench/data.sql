-- The benchmark data set, made on the server: 1,000,000 deterministic rows x 10 columns of mixed
-- types (bigint, zero-padded text code, accented names, numeric(12,2), integer, date, timestamp,
-- boolean, double precision, text with 10% NULL), plus its first 100,000 rows as bench_rows_100k.
-- bench/run loads it; by hand: psql -v ON_ERROR_STOP=1 -f bench/data.sql
DROP TABLE IF EXISTS bench_rows_100k;
DROP TABLE IF EXISTS bench_rows;
CREATE TABLE bench_rows (
  id     bigint,
  codigo text,
  nome   varchar(40),
  valor  numeric(12,2),
  qtd    integer,
  data   date,
  criado timestamp,
  ativo  boolean,
  preco  double precision,
  obs    text
);
INSERT INTO bench_rows
SELECT i,
       lpad(i::text, 8, '0'),
       'Cliente ' || upper(substr(md5(i::text), 1, 4 + i % 9)) || ' '
         || (ARRAY['Araújo','Conceição','Gonçalves','Simões','Mendonça','Ribeiro','Brandão','Estêvão'])[1 + i % 8],
       round((((i::bigint * 7919) % 100000000) / 100.0)::numeric, 2),
       (i * 37 % 1000)::int,
       date '2015-01-01' + (i % 3650),
       timestamp '2015-01-01 00:00:00' + make_interval(secs => i * 97),
       (i % 7 <> 0),
       (i % 100000)::float8 / 7,
       CASE WHEN i % 10 = 0 THEN NULL
            ELSE left('Observação ' || substr(md5(i::text), 1, 9) || ' é válida até ' || md5((i + 1)::text),
                      20 + (i * 13) % 41)
       END
FROM generate_series(1, 1000000) AS g(i);
CREATE TABLE bench_rows_100k AS SELECT * FROM bench_rows WHERE id <= 100000 ORDER BY id;
VACUUM (FREEZE, ANALYZE) bench_rows;
VACUUM (FREEZE, ANALYZE) bench_rows_100k;
