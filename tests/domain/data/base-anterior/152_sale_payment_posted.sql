/* When a sale's payments were posted to the cash register and the bank (NULL: not yet). It
   is set in the posting's own transaction, so a posting that failed leaves it NULL and can
   run again, and a sale posted once is never posted twice. */
ALTER TABLE VENDAS ADD PGTO_REGISTRADO TIMESTAMP;

COMMIT;
