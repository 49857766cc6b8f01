-- Demo database: customers and products. Every value is computed from the row number, so
-- each load gives the same rows.
SET client_encoding = 'UTF8';

DROP TABLE IF EXISTS clientes;
CREATE TABLE clientes (
  cliente_codigo integer PRIMARY KEY,
  empresa_codigo integer NOT NULL,
  nome           varchar(80) NOT NULL,
  cpf_cnpj       varchar(14),
  cidade         varchar(40),
  uf             char(2),
  data_cadastro  date,
  limite_credito numeric(12,2),
  ativo          boolean NOT NULL,
  email          varchar(80)
);

-- Customer n belongs to company 1 + (n - 1) % 6, 160 customers per company; sales reach only
-- the first 900, so some customers never bought anything.
INSERT INTO clientes
SELECT n,
       1 + (n - 1) % 6,
       (ARRAY['José','Maria','João','Ana','Antônio','Francisca','Luís','Conceição','Sebastião',
              'Márcia','Flávio','Cecília','Inês','Júlio','Mônica','Raimundo'])[1 + n % 16]
         || ' ' ||
       (ARRAY['da Silva','Gonçalves','Araújo','Conceição','Simões','Magalhães','Brandão',
              'D''Ávila','Assunção','Guimarães','Lopes','Nóbrega','Falcão','Sá'])[1 + (n / 16) % 14],
       lpad(((n::bigint * 7919013) % 99999999999)::text, 11, '0'),
       c.cidade,
       c.uf,
       date '2023-01-01' + (n * 13) % 1000,
       CASE WHEN n % 11 = 0 THEN NULL ELSE round(((n * 37) % 200 * 250 + 500)::numeric, 2) END,
       n % 9 <> 0,
       CASE WHEN n % 4 = 0 THEN NULL ELSE 'cliente' || n || '@exemplo.com.br' END
FROM generate_series(1, 960) AS n
CROSS JOIN LATERAL (
  SELECT (ARRAY['São Paulo','Conceição do Araguaia','Florianópolis','Belém','Maringá','Goiânia',
                'Ribeirão Preto','Jundiaí','São Luís','Vitória','Niterói','Paraíba do Sul'])[1 + (n / 6) % 12] AS cidade,
         (ARRAY['SP','PA','SC','PA','PR','GO','SP','SP','MA','ES','RJ','RJ'])[1 + (n / 6) % 12] AS uf
) AS c;

DROP TABLE IF EXISTS produtos;
CREATE TABLE produtos (
  produto_codigo   integer PRIMARY KEY,
  descricao        varchar(80) NOT NULL,
  categoria        varchar(30) NOT NULL,
  unidade          varchar(4) NOT NULL,
  preco            numeric(12,2) NOT NULL,
  custo            numeric(12,2),
  peso_kg          numeric(10,3),
  ativo            boolean NOT NULL,
  data_inclusao    date NOT NULL,
  ultima_alteracao timestamp,
  observacao       text
);

-- 150 products: 25 kinds in 6 sizes or brands each.
INSERT INTO produtos
SELECT n,
       k.descricao || ' - ' || (ARRAY['Tradição','Bom Preço','Da Roça','Estrela','Campeã','Econômica'])[1 + (n - 1) / 25],
       k.categoria,
       k.unidade,
       round((k.base * (1 + ((n - 1) / 25) * 0.15))::numeric, 2),
       CASE WHEN n % 8 = 0 THEN NULL ELSE round((k.base * (1 + ((n - 1) / 25) * 0.15) * 0.62)::numeric, 2) END,
       CASE WHEN k.unidade = 'KG' THEN 1 ELSE round((k.base % 7 + 0.125 * (n % 8))::numeric, 3) END,
       n % 13 <> 0,
       date '2023-01-02' + (n * 5) % 700,
       -- every fifth change happened exactly at midnight
       CASE WHEN n % 5 = 0 THEN timestamp '2024-01-01' + make_interval(days => n * 3)
            ELSE timestamp '2024-01-01 07:15:00' + make_interval(days => n * 3, mins => n * 17, secs => n % 60) END,
       CASE WHEN n % 3 = 0 THEN NULL
            WHEN n % 3 = 1 THEN 'Conservar em local seco e arejado'
            ELSE 'Promoção válida até o fim do mês; não acumulativa' END
FROM generate_series(1, 150) AS n
CROSS JOIN LATERAL (
  SELECT (ARRAY['Pão francês','Pão de queijo congelado','Açaí na tigela 500 ml','Café torrado e moído 500 g',
                'Feijão carioca 1 kg','Arroz agulhinha 5 kg','Farinha de mandioca 1 kg','Guaraná 2 L',
                'Requeijão cremoso 200 g','Doce de leite 400 g','Pé de moleque','Cimento CP II 50 kg',
                'Argamassa AC-I 20 kg','Tijolo cerâmico 9 furos','Dipirona 500 mg c/ 10','Protetor solar FPS 50',
                'Sabão em pó 1 kg','Água mineral 1,5 L','Castanha-do-pará 200 g','Queijo minas frescal',
                'Linguiça calabresa','Tapioca 500 g','Cuscuz de milho 500 g','Maçã gala','Limão taiti'])[1 + (n - 1) % 25] AS descricao,
         (ARRAY['Padaria','Padaria','Açaí','Mercearia','Mercearia','Mercearia','Mercearia','Bebidas',
                'Laticínios','Doces','Doces','Construção','Construção','Construção','Farmácia','Farmácia',
                'Limpeza','Bebidas','Mercearia','Laticínios','Frios','Mercearia','Mercearia','Hortifrúti',
                'Hortifrúti'])[1 + (n - 1) % 25] AS categoria,
         (ARRAY['KG','UN','UN','UN','UN','UN','UN','UN','UN','UN','KG','SC','SC','MIL','CX','UN','UN',
                'UN','UN','KG','KG','UN','UN','KG','KG'])[1 + (n - 1) % 25] AS unidade,
         (ARRAY[14.90,32.50,18.00,21.90,8.49,27.90,9.75,7.99,6.89,11.40,19.90,38.90,24.50,890.00,
                5.99,59.90,12.79,3.25,29.90,36.00,24.90,7.50,4.29,11.90,6.99])[1 + (n - 1) % 25] AS base
) AS k;
