#!/bin/bash
# The CPU benchmark suite once on every node of an allocation: one task per
# node, on nodes that run nothing else, every run kept in the shared store
# that CPUBENCH_STORE names. Submit it with the number of nodes:
#
#   export CPUBENCH_STORE='postgresql://bench@db.example.org/cpubench'
#   sbatch --nodes=16 --partition=compute cpubench.sbatch [cpubench options]
#
# The store's password goes in ~/.pgpass (or PGPASSFILE, PGSERVICE,
# PGPASSWORD), never in the address. CPUBENCH names the command when it is
# not cpubench on the nodes' PATH. The options given after the script go to
# every run, e.g. --repeat 10.
#
#SBATCH --job-name=cpubench
#SBATCH --ntasks-per-node=1
#SBATCH --exclusive
#SBATCH --time=00:30:00
#SBATCH --output=cpubench-%j.out
set -euo pipefail

if [ -z "${CPUBENCH_STORE:-}" ]; then
  echo "cpubench.sbatch: CPUBENCH_STORE is not set: export the shared store's address" \
    "(postgresql://USER@HOST/DATABASE) before sbatch, so that every node's run lands in it" >&2
  exit 2
fi
export CPUBENCH_STORE

# A benchmark must not share its node: --exclusive keeps other jobs off the
# nodes, and one task per node keeps the runs of this job apart.
srun --ntasks-per-node=1 --exclusive "${CPUBENCH:-cpubench}" "$@"
