# Sourced by bench/compare: a shaped link between this host and a network
# namespace, so that clients inside the namespace reach the service (and
# PostgreSQL) outside it as over a real network. A veth pair joins the two; tc's
# token bucket filter limits each direction to the given rate (no added delay).
# Needs root; link_down removes the namespace and the pair.

link_ns=""
link_host_dev=""
link_host_ip=""
link_ns_ip=""

link_up() { # rate (tc's form: 1gbit, 100mbit)
  local rate=$1 id=$$
  local net=$((id % 250 + 1))
  link_ns=scrbench$id
  link_host_dev=scrb${id}h
  local ns_dev=scrb${id}n
  link_host_ip=10.231.$net.1
  link_ns_ip=10.231.$net.2
  ip netns add "$link_ns"
  ip link add "$link_host_dev" type veth peer name "$ns_dev"
  ip link set "$ns_dev" netns "$link_ns"
  ip addr add "$link_host_ip/30" dev "$link_host_dev"
  ip link set "$link_host_dev" up
  ip netns exec "$link_ns" ip addr add "$link_ns_ip/30" dev "$ns_dev"
  ip netns exec "$link_ns" ip link set "$ns_dev" up
  ip netns exec "$link_ns" ip link set lo up
  # The bucket holds a few of the veth's 64 KiB segments, so none is dropped for size.
  tc qdisc add dev "$link_host_dev" root tbf rate "$rate" burst 256kb latency 50ms
  ip netns exec "$link_ns" tc qdisc add dev "$ns_dev" root tbf rate "$rate" burst 256kb latency 50ms
}

link_down() {
  [[ -n $link_ns ]] || return 0
  ip link del "$link_host_dev" 2>/dev/null || true
  ip netns del "$link_ns" 2>/dev/null || true
  link_ns=""
}

# Runs a command inside the namespace when the link is up, else here.
in_link() {
  if [[ -n $link_ns ]]; then ip netns exec "$link_ns" "$@"; else "$@"; fi
}
