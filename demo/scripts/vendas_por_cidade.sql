-- Vendas por cidade do cliente no período, para a empresa escolhida.
-- Arquivo em UTF-8 com marca de ordem de bytes (BOM).
select coalesce(c.cidade, '(sem cliente)') as cidade,
       c.uf,
       count(*) as vendas,
       sum(v.valor_total) as "Faturamento (R$)",
       round(avg(v.valor_total), 2) as "Ticket médio",
       min(v.data_venda) as primeira_venda,
       max(v.data_hora) as ultima_venda
  from vendas v
  left join clientes c on c.cliente_codigo = v.cliente_codigo
 where not v.cancelada
   and v.empresa_codigo = :empresa
   and v.data_venda between to_date(':data_inicial', 'DD/MM/YYYY')
                        and to_date(':data_final', 'DD/MM/YYYY')
 group by c.cidade, c.uf
 order by sum(v.valor_total) desc
