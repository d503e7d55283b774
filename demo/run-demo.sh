#!/usr/bin/env bash
# Starts the demo Ingest server on 127.0.0.1:8080, then the client; stops the server when the client
# exits. Usage: demo/run-demo.sh [build folder]   (what `make demo` runs)
set -euo pipefail
build=${1:-build}
server="$build/vexo-demo-server"
client="$build/vexo-ingest"
for program in "$server" "$client"; do
  [ -x "$program" ] || { echo "falta $program: rode make build (com os testes ligados)" >&2; exit 1; }
done

announce=$(mktemp)
"$server" 8080 >"$announce" &
server_pid=$!
stop_server() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  rm -f "$announce"
}
trap stop_server EXIT

# The server prints its address once it accepts connections; give up if it exits (port taken) or
# stays silent for ten seconds.
for _ in $(seq 100); do
  [ -s "$announce" ] && break
  kill -0 "$server_pid" 2>/dev/null || { echo "o servidor de demonstração não abriu" >&2; exit 1; }
  sleep 0.1
done
[ -s "$announce" ] || { echo "o servidor de demonstração não respondeu" >&2; exit 1; }
cat "$announce"
echo "Na página inicial, digite localhost no endereço e clique em CLIQUE AQUI PARA ABRIR."
"$client"
