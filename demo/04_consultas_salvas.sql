-- Demo database: the saved queries of the query picker. The program fills in :data_inicial
-- and :data_final as dd/mm/yyyy text and :empresa as the company code, without quotes, so
-- the dates stand inside quotes with an explicit format.
SET client_encoding = 'UTF8';

DROP TABLE IF EXISTS quorvi_consultas_sql;
CREATE TABLE quorvi_consultas_sql (
  nome     varchar(80),
  consulta text
);

INSERT INTO quorvi_consultas_sql (nome, consulta) VALUES
('CATÁLOGO DE PRODUTOS', $q$select p.produto_codigo as codigo,
       p.descricao,
       p.categoria,
       p.unidade,
       p.preco,
       p.custo,
       round((p.preco - p.custo) / p.preco * 100, 2) as margem_percentual,
       p.peso_kg::real as peso_kg,
       p.ativo,
       p.data_inclusao,
       p.ultima_alteracao,
       p.observacao
  from produtos p
 order by p.produto_codigo$q$),

('CLIENTES DA EMPRESA', $q$select c.cliente_codigo as codigo,
       c.nome,
       c.cpf_cnpj as "CPF/CNPJ",
       c.cidade,
       c.uf,
       c.data_cadastro,
       c.limite_credito as "Limite de crédito",
       c.ativo,
       c.email
  from clientes c
 where c.empresa_codigo = :empresa
 order by c.nome, c.cliente_codigo$q$),

('VENDAS POR PERÍODO', $q$select v.venda_numero,
       e.empresa_fantasia as empresa,
       v.data_venda,
       v.data_hora,
       c.nome as cliente,
       c.cidade,
       v.forma_pagamento,
       v.valor_total,
       v.cancelada,
       v.observacao
  from vendas v
  join quorvi_empresa e on e.empresa_codigo = v.empresa_codigo
  left join clientes c on c.cliente_codigo = v.cliente_codigo
 where v.data_venda between to_date(':data_inicial', 'DD/MM/YYYY')
                        and to_date(':data_final', 'DD/MM/YYYY')
 order by v.data_hora, v.venda_numero$q$),

('FATURAMENTO MENSAL', $q$select to_char(v.data_venda, 'MM/YYYY') as "Mês",
       e.empresa_fantasia as empresa,
       count(*) as quantidade_vendas,
       sum(v.valor_total) as faturamento,
       round(avg(v.valor_total), 2) as "Ticket médio",
       (100.0 * sum(v.valor_total) / sum(sum(v.valor_total)) over (partition by date_trunc('month', v.data_venda)))::double precision as "Participação no mês (%)"
  from vendas v
  join quorvi_empresa e on e.empresa_codigo = v.empresa_codigo
 where not v.cancelada
   and v.data_venda between to_date(':data_inicial', 'DD/MM/YYYY')
                        and to_date(':data_final', 'DD/MM/YYYY')
 group by date_trunc('month', v.data_venda), to_char(v.data_venda, 'MM/YYYY'), e.empresa_codigo, e.empresa_fantasia
 order by date_trunc('month', v.data_venda), e.empresa_codigo$q$),

('ITENS VENDIDOS POR PERÍODO E EMPRESA', $q$select v.venda_numero,
       i.item,
       v.data_hora,
       c.nome as cliente,
       p.produto_codigo,
       p.descricao as produto,
       p.unidade,
       i.quantidade,
       i.preco_unitario,
       i.desconto,
       i.quantidade * i.preco_unitario - coalesce(i.desconto, 0) as valor_item,
       v.cancelada
  from vendas v
  join itens_venda i on i.venda_numero = v.venda_numero
  join produtos p on p.produto_codigo = i.produto_codigo
  left join clientes c on c.cliente_codigo = v.cliente_codigo
 where v.empresa_codigo = :empresa
   and v.data_venda between to_date(':data_inicial', 'DD/MM/YYYY')
                        and to_date(':data_final', 'DD/MM/YYYY')
 order by v.data_hora, v.venda_numero, i.item$q$),

('PRODUTOS MAIS VENDIDOS', $q$select rank() over (order by sum(i.quantidade * i.preco_unitario - coalesce(i.desconto, 0)) desc) as posicao,
       p.descricao as produto,
       p.categoria,
       sum(i.quantidade) as quantidade,
       sum(i.quantidade * i.preco_unitario - coalesce(i.desconto, 0)) as faturamento,
       count(distinct v.venda_numero) as vendas,
       max(v.data_venda) as ultima_venda
  from vendas v
  join itens_venda i on i.venda_numero = v.venda_numero
  join produtos p on p.produto_codigo = i.produto_codigo
 where not v.cancelada
   and v.empresa_codigo = :empresa
   and v.data_venda between to_date(':data_inicial', 'DD/MM/YYYY')
                        and to_date(':data_final', 'DD/MM/YYYY')
 group by p.produto_codigo, p.descricao, p.categoria
 order by posicao, p.descricao$q$),

('POSIÇÃO DE CLIENTES ATÉ A DATA', $q$select c.cliente_codigo as codigo,
       c.nome,
       c.cidade || ' - ' || c.uf as cidade,
       count(v.venda_numero) as compras,
       coalesce(sum(v.valor_total), 0) as total_comprado,
       max(v.data_hora) as ultima_compra,
       to_date(':data_final', 'DD/MM/YYYY') - max(v.data_venda) as dias_sem_comprar,
       c.limite_credito,
       c.ativo
  from clientes c
  left join vendas v on v.cliente_codigo = c.cliente_codigo
                    and not v.cancelada
                    and v.data_venda <= to_date(':data_final', 'DD/MM/YYYY')
 where c.empresa_codigo = :empresa
 group by c.cliente_codigo, c.nome, c.cidade, c.uf, c.limite_credito, c.ativo
 order by total_comprado desc, c.nome$q$);
