-- Demo data of instance "secure", which needs a logon (user "demo").
PRAGMA encoding = 'UTF-8';

CREATE TABLE salaries (
  name   VARCHAR(40) PRIMARY KEY,
  dept   VARCHAR(40) NOT NULL,
  salary DECIMAL(12, 2) NOT NULL
);
INSERT INTO salaries VALUES
  ('张伟', '研发部', 23000.00),
  ('Alice Martin', 'Sales', 8100.00),
  ('李娜', '财务部', 15800.00);
