# Shared by bench/soak and bench/scale-out (sourced): a private PostgreSQL cluster
# with the soak's tables, and a data service staged on it.

log() { echo "${log_name:-bench}: $*" >&2; }

free_port() { # a loopback port nobody listens on
  local p
  for _ in $(seq 1 200); do
    p=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      echo "$p"
      return
    fi
  done
  echo "no free port found" >&2
  return 1
}

as_pg() { # initdb and the server refuse to run as root
  if [[ $(id -u) -eq 0 ]]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# Starts the cluster in a new temporary folder (pgdir) on a free port (pgport) with
# room for max_connections connections, creates the database scrivane_soak with the
# soak's tables and exports PGHOST, PGPORT, PGUSER and PGDATABASE for psql.
start_soak_pg() { # max_connections
  local version
  version=$(ls /usr/lib/postgresql | sort -V | tail -n 1)
  pgbin=/usr/lib/postgresql/$version/bin
  pgdir=$(mktemp -d /tmp/scr-soak-pg.XXXXXX)
  pgport=$(free_port)
  [[ $(id -u) -eq 0 ]] && chown postgres "$pgdir"
  log "private PostgreSQL cluster in $pgdir on port $pgport"
  as_pg "$pgbin/initdb" -D "$pgdir/data" -A trust -U scrivane -E UTF8 --no-instructions >/dev/null
  as_pg "$pgbin/pg_ctl" -D "$pgdir/data" -l "$pgdir/server.log" -w -o \
    "-p $pgport -c listen_addresses=127.0.0.1 -c unix_socket_directories=$pgdir -c max_connections=$1 -c shared_buffers=64MB -c fsync=off" \
    start >/dev/null
  export PGHOST=127.0.0.1 PGPORT=$pgport PGUSER=scrivane PGDATABASE=scrivane_soak
  psql -d postgres -q -c "create database scrivane_soak"
  pgbench -i -s 1 -q >/dev/null 2>&1
  psql -q -v ON_ERROR_STOP=1 <<'SQL'
create table bench_rows (
  id integer primary key, qty smallint not null, name varchar(40) not null, note text,
  price numeric(12, 2) not null, created timestamp not null, active boolean not null,
  code bigint not null);
insert into bench_rows
select g, g % 1000, case when g % 10 = 0 then '客户 ' || g else 'customer ' || g end,
       'note ' || md5(g::text), (g * 7919 % 10000000) / 100.0,
       timestamp '2024-01-01' + (g * 97) * interval '1 second', g % 3 = 0, g::bigint * 1000003
from generate_series(1, 1000) g;
create table soak_items (id integer primary key, n bigint not null, m bigint not null);
CREATE TABLE QBS_DOC (QBS_DOC_ID VARCHAR(20) NOT NULL, FILENAME VARCHAR(255) NOT NULL,
  FILEPATH VARCHAR(255) NOT NULL, EXTNAME VARCHAR(10) NULL, VERNO NUMERIC(10,0) DEFAULT 0 NOT NULL,
  NOTE VARCHAR(500) NULL, CONSTRAINT PK_QBS_DOC PRIMARY KEY (QBS_DOC_ID, VERNO));
CREATE TABLE QBS_COUNTER (IDTYPE VARCHAR(6) NOT NULL, COUNTER NUMERIC(10,0) DEFAULT 0 NOT NULL,
  ORG_ID VARCHAR(12) NOT NULL, CLIENT_ID VARCHAR(12) NOT NULL, COUNTER_DATE TIMESTAMP NULL,
  COUNTER_TYPE CHAR(1) NOT NULL, UPDATEFLOWID NUMERIC(10,0) DEFAULT 0 NOT NULL,
  TABLENAME VARCHAR(40) NULL, NOTE VARCHAR(200) NULL, CONSTRAINT PK_QBS_COUNTER PRIMARY KEY (IDTYPE));
insert into QBS_COUNTER (IDTYPE, COUNTER, ORG_ID, CLIENT_ID, COUNTER_TYPE, UPDATEFLOWID, TABLENAME, NOTE)
  values ('D', 0, 'ORVA', 'ORVA', 'B', 0, 'QSB_DOC', '文档计数');
SQL
}

stop_soak_pg() {
  [[ -n ${pgdir:-} ]] || return 0
  as_pg "$pgbin/pg_ctl" -D "$pgdir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$pgdir"
}

# Lays out a service under stage with the instance "soak" on the cluster, its
# documents in archive, and starts it on port.
stage_soak_service() { # stage port max_connections min_mem archive [metrics_port]
  local stage=$1 port=$2 links=$3 min_mem=$4 archive=$5 metrics_port=${6:-0}
  local srv=$stage/bin/scrivanesrv
  [[ -x $srv ]] && "$srv" stop --root "$stage/bin" >/dev/null 2>&1 || true
  rm -rf "$stage"
  mkdir -p "$stage"/{bin,conf,instances,users,logs,cache,temp,scripts,bookmarks,lang} "$archive"
  cp "$build_dir/service/scrivanesrv" "$stage/bin/"
  write_gb() { sed 's/$/\r/' | iconv -f UTF-8 -t GB18030 >"$1"; chmod 600 "$1"; }
  write_gb "$stage/bin/conf.ini" <<CONF
[Params]
TransPort=$port
TransMaxWaitTime=300
MaxConnections=$links
MinMem=$min_mem
MetricsPort=$metrics_port
CONF
  write_gb "$stage/instances/soak.xml" <<XML
<instance instancename="soak"  note="soak" securitylevel="0" wantverify="false" realsync="false" datasetfile="soak_sln.xml">
  <database dbtype="9"  dbserver="127.0.0.1:$pgport" dbname="scrivane_soak" dbuser="scrivane" dbpassword="" trantimeout="0">
  </database>
  <filestore storepath=""  autcreatefolder="true" createfoldbyuser="false" defaultpath="$archive" storemode="0">
  </filestore>
</instance>
XML
  echo "soak.xml" | write_gb "$stage/instances/instance.ini"
  : | write_gb "$stage/users/users.ini"
  "$srv" start --root "$stage/bin" --port "$port" >/dev/null
}
