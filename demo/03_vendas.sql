-- Demo database: 6,000 sales from January 2023 to December 2025 and their items.
SET client_encoding = 'UTF8';

DROP TABLE IF EXISTS itens_venda;
DROP TABLE IF EXISTS vendas;
CREATE TABLE vendas (
  venda_numero    integer PRIMARY KEY,
  empresa_codigo  integer NOT NULL,
  cliente_codigo  integer,
  data_venda      date NOT NULL,
  data_hora       timestamp NOT NULL,
  forma_pagamento varchar(30) NOT NULL,
  valor_total     numeric(14,2),
  cancelada       boolean NOT NULL,
  observacao      text
);
CREATE TABLE itens_venda (
  venda_numero   integer NOT NULL,
  item           integer NOT NULL,
  produto_codigo integer NOT NULL,
  quantidade     numeric(12,3) NOT NULL,
  preco_unitario numeric(12,2) NOT NULL,
  desconto       numeric(12,2),
  PRIMARY KEY (venda_numero, item)
);

-- Sale n is spread evenly over the 1,096 days from 2023-01-01, between 08:00 and 19:59;
-- its customer is one of its company's (customer 6k + e belongs to company e). Every 20th
-- sale has no registered customer.
INSERT INTO vendas
SELECT n,
       e,
       CASE WHEN n % 20 = 0 THEN NULL ELSE 6 * ((n / 6 * 37) % 150) + e END,
       d::date,
       d,
       (ARRAY['Dinheiro','Cartão de crédito','Cartão de débito','PIX','Boleto bancário'])[1 + n % 5],
       NULL,
       n % 37 = 0,
       CASE WHEN n % 10 = 3 THEN 'Entrega na região central'
            WHEN n % 10 = 7 THEN 'Cliente pediu nota fiscal com CPF'
            WHEN n % 37 = 0 THEN 'Cancelada a pedido do cliente'
            ELSE NULL END
FROM generate_series(1, 6000) AS n
CROSS JOIN LATERAL (
  SELECT 1 + (n * 5) % 6 AS e,
         timestamp '2023-01-01 08:00:00'
           + make_interval(days => ((n - 1) * 1096) / 6000,
                           mins => (n * 53) % 720,
                           secs => n % 60) AS d
) AS x;

-- One to five items a sale; goods sold by weight come in fractions of a kilo.
INSERT INTO itens_venda
SELECT v.venda_numero,
       i,
       p.produto_codigo,
       CASE WHEN p.unidade = 'KG' THEN round(((v.venda_numero + i) % 19 * 0.125 + 0.25)::numeric, 3)
            ELSE 1 + (v.venda_numero + i) % 6 END,
       p.preco,
       CASE WHEN (v.venda_numero + i) % 9 = 0 THEN round(p.preco * 0.1, 2) ELSE NULL END
FROM vendas AS v
CROSS JOIN LATERAL generate_series(1, 1 + v.venda_numero % 5) AS i
JOIN produtos AS p ON p.produto_codigo = 1 + (v.venda_numero * 31 + i * 17) % 150;

UPDATE vendas AS v
SET valor_total = t.total
FROM (SELECT venda_numero, sum(quantidade * preco_unitario - coalesce(desconto, 0)) AS total
      FROM itens_venda GROUP BY venda_numero) AS t
WHERE t.venda_numero = v.venda_numero;

CREATE INDEX vendas_empresa_data ON vendas (empresa_codigo, data_venda);
ANALYZE clientes;
ANALYZE produtos;
ANALYZE vendas;
ANALYZE itens_venda;
