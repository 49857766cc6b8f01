-- Clientes da empresa escolhida que nunca compraram, com o limite de crédito.
-- Arquivo sem marca de ordem de bytes, na codificação Windows-1252 (ANSI).
select c.cliente_codigo as código,
       c.nome,
       c.cidade,
       c.uf,
       c.data_cadastro as "Data de cadastro",
       c.limite_credito as "Limite de crédito",
       c.ativo,
       c.email
  from clientes c
 where c.empresa_codigo = :empresa
   and not exists (select 1 from vendas v where v.cliente_codigo = c.cliente_codigo)
 order by c.nome
