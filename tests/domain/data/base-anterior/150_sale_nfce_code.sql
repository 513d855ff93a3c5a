/* The numeric code (cNF) of a sale's NFC-e and the number it was drawn for. A document
   built again for the same number keeps its code, and so its access key: a sale sent
   without an answer is looked up by that key, never issued twice under two keys. */
ALTER TABLE VENDAS ADD NFCE_CNF VARCHAR(8);
ALTER TABLE VENDAS ADD NFCE_CNF_NUMERO FINTEIRO;

COMMIT;
