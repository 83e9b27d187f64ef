#!/usr/bin/env python3
"""Runs a THLwebService on 127.0.0.1 for the Windows network client's tests,
with its own settings file, database and users (those of the service's
end-to-end harness: bob / bob-Pass1 ...), over the emulator daemon's keys.

  shell_service.py --program THLwebService --www DIR --emulator unix:PATH --ready-file FILE

Writes the service's port to FILE once it serves, then runs until SIGTERM or
SIGINT and removes its folder.
"""
import argparse
import os
import signal
import sys
import time
import types

parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("--program", required=True, help="the THLwebService program")
parser.add_argument("--www", required=True, help="the service's built install-folder files (img/, sample.htm)")
parser.add_argument("--emulator", required=True, help="the emulator daemon's address, unix:PATH")
parser.add_argument("--ready-file", required=True, help="receives the port once the service serves")
args = parser.parse_args()

# The harness reads its settings from the environment when it is imported.
os.environ["THLWEB_PROGRAM"] = args.program
os.environ["THLWEB_WWW"] = args.www
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "service", "e2e"))
import service_harness  # noqa: E402

stopping = False


def stop(_signal, _frame):
    global stopping
    stopping = True


signal.signal(signal.SIGTERM, stop)
signal.signal(signal.SIGINT, stop)

service = service_harness.Service()
try:
    service.start(emulator=types.SimpleNamespace(address=args.emulator))
    temporary = args.ready_file + ".tmp"
    with open(temporary, "w") as f:
        f.write(f"{service.port}\n")
    os.replace(temporary, args.ready_file)
    while not stopping:
        time.sleep(0.2)
finally:
    service.close()
