# shellcheck shell=bash
# A private PostgreSQL 15 server in a directory of its own: <dir>/pgdata, <dir>/server.log and
# <dir>/socket. It listens on 127.0.0.1 only and asks every client for the password.
# Output is redirected around subshells, never around a function call: a signal trap of the
# calling script would otherwise run with that redirection and its messages would be lost.

PG_BIN=/usr/lib/postgresql/15/bin
# The program's fixed connection values.
PLANIVO_DB=WEEKMF_FOGIX
PLANIVO_DB_USER=postgres
PLANIVO_DB_PASSWORD='kredoN@4Vumtix'

# PostgreSQL refuses to run as root: root hands the server to the `postgres` system user,
# anybody else runs it as themselves.
pg_server_user() {
  if ((EUID == 0)); then echo postgres; else id -un; fi
}

pg_as_server_user() {
  if ((EUID == 0)); then
    (cd / && runuser -u postgres -- "$@")
  else
    "$@"
  fi
}

pg_give_to_server_user() {
  ((EUID != 0)) || chown -R postgres: "$@"
}

# Something accepts connections on 127.0.0.1:<port>.
pg_port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Creates the cluster; extra arguments are added as lines of postgresql.conf. Its encoding
# is UTF8, or PG_CLUSTER_ENCODING (SQL_ASCII for a cluster like many older company servers,
# with the C locale).
pg_init_cluster() {
  local dir=$1 encoding=${PG_CLUSTER_ENCODING:-UTF8} locale=C.UTF-8
  shift
  [[ $encoding == UTF8 ]] || locale=C
  mkdir -p "$dir/socket"
  chmod 700 "$dir" "$dir/socket"
  (umask 077 && printf '%s\n' "$PLANIVO_DB_PASSWORD" >"$dir/pwfile")
  pg_give_to_server_user "$dir"
  local status=0
  (pg_as_server_user "$PG_BIN/initdb" -D "$dir/pgdata" -U "$PLANIVO_DB_USER" --pwfile="$dir/pwfile" \
    -E "$encoding" --locale="$locale" --auth-host=scram-sha-256 --auth-local=scram-sha-256) \
    >"$dir/initdb.log" 2>&1 || status=$?
  rm -f "$dir/pwfile"
  if ((status != 0)); then
    cat "$dir/initdb.log" >&2
    return "$status"
  fi
  {
    echo "listen_addresses = '127.0.0.1'"
    echo "unix_socket_directories = '$dir/socket'"
    printf '%s\n' "$@"
  } >>"$dir/pgdata/postgresql.conf"
}

pg_start() {
  local dir=$1 port=$2
  (pg_as_server_user "$PG_BIN/pg_ctl" -D "$dir/pgdata" -l "$dir/server.log" -w -t 60 \
    -o "-p $port" start) >/dev/null
}

# Restarts the server with the options it was started with; every session ends.
pg_restart() {
  local dir=$1
  (pg_as_server_user "$PG_BIN/pg_ctl" -D "$dir/pgdata" -l "$dir/server.log" -m fast -w -t 60 \
    restart) >/dev/null
}

pg_is_running() {
  [[ -d $1/pgdata ]] && (pg_as_server_user "$PG_BIN/pg_ctl" -D "$1/pgdata" status) >/dev/null 2>&1
}

# The port of a running server, from its lock file.
pg_running_port() {
  sed -n 4p "$1/pgdata/postmaster.pid"
}

# Stops the server; mode is fast (a clean stop) or immediate (a throwaway cluster).
pg_stop() {
  local dir=$1 mode=$2
  (pg_as_server_user "$PG_BIN/pg_ctl" -D "$dir/pgdata" -m "$mode" -w -t 60 stop) >/dev/null
}

# psql over TCP with the program's user and password: pg_sql <port> <database> [psql arguments]
pg_sql() {
  local port=$1 database=$2
  shift 2
  PGPASSWORD=$PLANIVO_DB_PASSWORD PGCLIENTENCODING=UTF8 PGCONNECT_TIMEOUT=10 \
    "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U "$PLANIVO_DB_USER" \
    -d "$database" "$@"
}

# The program's database: pg_create_database <port> [encoding, UTF8 unless given]
pg_create_database() {
  pg_sql "$1" postgres -c "CREATE DATABASE \"$PLANIVO_DB\" ENCODING '${2:-UTF8}' TEMPLATE template0"
}

pg_database_exists() {
  [[ $(pg_sql "$1" postgres -At -c "SELECT 1 FROM pg_database WHERE datname = '$PLANIVO_DB'") == 1 ]]
}

# Makes a running server accept only encrypted connections over TCP: a self-signed
# certificate made now, and hostssl lines only in pg_hba.conf; a reload applies both.
pg_require_encryption() {
  local dir=$1
  (umask 077 && openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 \
    -keyout "$dir/server.key" -out "$dir/server.crt") >"$dir/openssl.log" 2>&1 || {
    cat "$dir/openssl.log" >&2
    return 1
  }
  pg_give_to_server_user "$dir/server.key" "$dir/server.crt"
  printf '%s\n' "ssl = on" "ssl_cert_file = '$dir/server.crt'" "ssl_key_file = '$dir/server.key'" \
    >>"$dir/pgdata/postgresql.conf"
  printf 'hostssl all all 127.0.0.1/32 scram-sha-256\n' >"$dir/pgdata/pg_hba.conf"
  (pg_as_server_user "$PG_BIN/pg_ctl" -D "$dir/pgdata" reload) >/dev/null
}
