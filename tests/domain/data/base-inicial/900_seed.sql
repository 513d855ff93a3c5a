/* Rows a new database holds.

   The super user 1. Its first password is ADMIN (type it in capitals);
   SENHA is that password enciphered the way the program enciphers every
   password: UTF-8 bytes XOR the SHA-256 of the default key, then Base64. */
INSERT INTO CAD_USUARIO
    (CODIGO, NOME, USERNAME, SENHA, NIVEL, ATIVO, BLOQUEADO, TENTATIVAS_LOGIN, FK_EMPRESA)
VALUES
    (1, 'ADMINISTRADOR', 'ADMIN', '+QM6Hr8=', 'ADMIN', 'SIM', 'NAO', 0, 1);
COMMIT;

/* New users are numbered after the ones inserted above
   (the next generated value is the restart value plus one). */
ALTER TABLE CAD_USUARIO ALTER COLUMN CODIGO RESTART WITH 1;

COMMIT;
