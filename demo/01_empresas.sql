-- Demo database: the companies that the company picker lists.
SET client_encoding = 'UTF8';

DROP TABLE IF EXISTS quorvi_empresa;
CREATE TABLE quorvi_empresa (
  empresa_codigo   integer PRIMARY KEY,
  empresa_fantasia varchar(60)
);

INSERT INTO quorvi_empresa (empresa_codigo, empresa_fantasia) VALUES
  (1, 'PADARIA SÃO JOÃO'),
  (2, 'AÇAÍ DA CONCEIÇÃO'),
  (3, 'SUPERMERCADO BOA ESPERANÇA'),
  (4, 'DISTRIBUIDORA IGUAÇU'),
  (5, 'FARMÁCIA SANTA LUZIA'),
  (6, 'MATERIAIS DE CONSTRUÇÃO ARAGUAÍNA');
