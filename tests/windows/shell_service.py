#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Runs a THLwebService on 127.0.0.1 for the Windows network client's tests,
with its own settings file, database and users (those of the service's
end-to-end harness: bob / bob-Pass1 ...), over the emulator daemon's keys.

  shell_service.py --program THLwebService --www DIR --emulator unix:PATH --ready-file FILE [--tls-folder DIR [--pfx]]

Writes the service's port to FILE once it serves, then runs until SIGTERM or
SIGINT and removes its folder. With --tls-folder it speaks HTTPS with a new
self-signed certificate for localhost and 127.0.0.1, written to DIR as
cert.pem (DIR/cert.der too, for the Windows root store) and key.pem; with
--pfx the service reads them from DIR/site.pfx (TLSCertificatePfx, with a
TLSCertificatePfxPassword), as a Windows site sets it up.
"""
import argparse
import os
import signal
import subprocess
import sys
import time
import types

parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("--program", required=True, help="the THLwebService program")
parser.add_argument("--www", required=True, help="the service's built install-folder files (img/, sample.htm)")
parser.add_argument("--emulator", required=True, help="the emulator daemon's address, unix:PATH")
parser.add_argument("--ready-file", required=True, help="receives the port once the service serves")
parser.add_argument("--tls-folder", help="speak HTTPS with a certificate made there")
parser.add_argument("--pfx", action="store_true", help="give the service the certificate as a PFX file")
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


def make_certificate(folder, pfx):
    os.makedirs(folder, exist_ok=True)
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-days", "2", "-subj", "/CN=dedi test", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
                    "-keyout", key, "-out", cert], check=True, capture_output=True)
    subprocess.run(["openssl", "x509", "-in", cert, "-outform", "der", "-out", os.path.join(folder, "cert.der")],
                   check=True, capture_output=True)
    if not pfx:
        return f"TLSCertificate={cert}\nTLSKey={key}\n"
    pfx_file, password = os.path.join(folder, "site.pfx"), "pfx-Pass-9"
    subprocess.run(["openssl", "pkcs12", "-export", "-in", cert, "-inkey", key, "-out", pfx_file,
                    "-passout", "pass:" + password], check=True, capture_output=True)
    return f"TLSCertificatePfx={pfx_file}\nTLSCertificatePfxPassword={password}\n"


# The Windows clients may run emulated (qemu-i386 on a loaded machine): there
# WinHTTP's first HTTPS request took 10-20 s, its request coming after the
# handshake later than the 5 s (KeepAliveIdleMs) a service waits for it. How
# the service bounds idle and slow clients is tested on Linux.
settings = "KeepAliveIdleMs=120000\nRequestTimeoutMs=120000\n"
if args.tls_folder:
    settings += make_certificate(args.tls_folder, args.pfx)
service = service_harness.Service(extra_settings=settings)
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
