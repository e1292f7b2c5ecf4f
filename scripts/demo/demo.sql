-- Demo data of the staged installation: the SQLite database of instance "demo".
-- Chinese and ASCII text side by side, integers, decimals, dates and a null.
PRAGMA encoding = 'UTF-8';

CREATE TABLE customers (
  id      INTEGER PRIMARY KEY,
  name    VARCHAR(40) NOT NULL,
  city    VARCHAR(40),
  phone   VARCHAR(20),
  balance DECIMAL(12, 2),
  joined  DATE
);
INSERT INTO customers VALUES
  (1, '张伟', '北京', '010-62345678', 1520.50, '2021-03-15'),
  (2, 'Alice Martin', 'Lyon', '+33 4 78 12 34 56', 310.00, '2022-07-01'),
  (3, '李娜', '上海', '021-55501234', 98000.75, '2019-11-30'),
  (4, 'Bob Smith', 'Boston', NULL, 0.00, '2023-01-09'),
  (5, '王芳', '广州', '020-83331212', 4200.00, '2020-05-20'),
  (6, '陈静 (Jing Chen)', '深圳', '0755-26661111', 75.25, '2024-02-29');

CREATE TABLE products (
  code    VARCHAR(10) PRIMARY KEY,
  title   VARCHAR(60) NOT NULL,
  price   DECIMAL(10, 2) NOT NULL,
  stock   INTEGER NOT NULL
);
INSERT INTO products VALUES
  ('P-100', '绿茶 Green tea 250g', 48.00, 120),
  ('P-200', '乌龙茶 Oolong tea 250g', 66.50, 45),
  ('P-300', 'Porcelain cup 青花瓷杯', 128.00, 12),
  ('P-400', 'Bamboo tray', 89.90, 0);

-- A table whose own names are Chinese.
CREATE TABLE 订单 (
  编号 INTEGER PRIMARY KEY,
  客户 INTEGER NOT NULL REFERENCES customers(id),
  产品 VARCHAR(10) NOT NULL REFERENCES products(code),
  数量 INTEGER NOT NULL,
  日期 DATE NOT NULL,
  备注 VARCHAR(100)
);
INSERT INTO 订单 VALUES
  (1001, 1, 'P-100', 3, '2024-05-01', '加急'),
  (1002, 2, 'P-300', 2, '2024-05-03', 'gift wrap'),
  (1003, 3, 'P-200', 10, '2024-05-04', NULL),
  (1004, 1, 'P-300', 1, '2024-05-10', '送货上门'),
  (1005, 5, 'P-100', 6, '2024-06-02', NULL);

-- The document tables, as the manager creates them for an instance's database:
-- documents can be stored in the demo instance (qbsql's \put and \get).
CREATE TABLE QBS_DOC (
  QBS_DOC_ID VARCHAR(20) NOT NULL,
  FILENAME   VARCHAR(255) NOT NULL,
  FILEPATH   VARCHAR(255) NOT NULL,
  EXTNAME    VARCHAR(10) NULL,
  VERNO      NUMERIC(10,0) DEFAULT 0 NOT NULL,
  NOTE       VARCHAR(500) NULL,
  CONSTRAINT PK_QBS_DOC PRIMARY KEY (QBS_DOC_ID, VERNO)
);
CREATE TABLE QBS_COUNTER (
  IDTYPE       NVARCHAR(6) NOT NULL,
  COUNTER      NUMERIC(10,0) DEFAULT 0 NOT NULL,
  ORG_ID       VARCHAR(12) NOT NULL,
  CLIENT_ID    VARCHAR(12) NOT NULL,
  COUNTER_DATE DATETIME NULL,
  COUNTER_TYPE CHAR(1) NOT NULL,
  UPDATEFLOWID NUMERIC(10,0) DEFAULT 0 NOT NULL,
  TABLENAME    VARCHAR(40) NULL,
  NOTE         VARCHAR(200) NULL,
  CONSTRAINT PK_QBS_COUNTER PRIMARY KEY (IDTYPE)
);
INSERT INTO QBS_COUNTER (IDTYPE, COUNTER, ORG_ID, CLIENT_ID, COUNTER_TYPE, UPDATEFLOWID, TABLENAME, NOTE)
  VALUES ('D', 0, 'ORVA', 'ORVA', 'B', 0, 'QSB_DOC', '文档计数');
