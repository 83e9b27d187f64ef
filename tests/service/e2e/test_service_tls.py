# SPDX-License-Identifier: Apache-2.0
"""THLwebService over HTTPS: the certificate from PEM files or a PFX file,
logins and keys through curl, the start refused with a clear log line for
files that do not fit, and clients that do not speak TLS (or too slowly)
closed within the request time-out. The same suite runs against the Linux
service and, under Wine, the Windows one."""
import os
import socket
import ssl
import subprocess
import tempfile
import time
import unittest
import warnings

from service_harness import EMULATOR, USERS, Emulator, Service

PFX_PASSWORD = "pfx-Secret-7"
REQUEST_TIMEOUT_MS = 2000


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True)


def make_identity(folder, name):
    """A self-signed certificate for localhost and 127.0.0.1: FOLDER/NAME.pem
    and FOLDER/NAME-key.pem."""
    cert, key = os.path.join(folder, name + ".pem"), os.path.join(folder, name + "-key.pem")
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
            "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
            "-keyout", key, "-out", cert)
    return cert, key


def make_pfx(path, cert, key, *options, password=PFX_PASSWORD):
    """A PFX file as Windows exports one: the certificate with its key (or
    what `options` make of it)."""
    args = ["pkcs12", "-export", "-in", cert, "-out", path, "-passout", "pass:" + password]
    openssl(*args, *(["-inkey", key] if key else []), *options)
    return path


class Identities:
    """The certificates and key files every class of this suite uses."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="thlweb-tls-")
        self.cert, self.key = make_identity(self.folder, "site")
        self.other_cert, self.other_key = make_identity(self.folder, "other")

    def pem_settings(self, key=None):
        return f"TLSCertificate={self.cert}\nTLSKey={key or self.key}\n"

    def pfx_settings(self, pfx, password=PFX_PASSWORD):
        return f"TLSCertificatePfx={pfx}\nTLSCertificatePfxPassword={password}\n"

    def pfx(self, name, *options, key=None):
        return make_pfx(os.path.join(self.folder, name), self.cert, key or self.key, *options)


class Curl:
    """curl over HTTPS to localhost, trusting only the suite's certificate,
    with a cookie jar of its own."""

    def __init__(self, port, cafile, folder):
        self.port, self.cafile = port, cafile
        self.jar = os.path.join(folder, f"cookies-{port}-{time.monotonic_ns()}")

    def request(self, target, form=None):
        args = ["curl", "-sS", "--max-time", "30", "--cacert", self.cafile, "--resolve",
                f"localhost:{self.port}:127.0.0.1", "-b", self.jar, "-c", self.jar, "-D", "-"]
        if form:
            args += ["--data", form]
        result = subprocess.run(args + [f"https://localhost:{self.port}{target}"], capture_output=True, text=True)
        if result.returncode != 0:
            raise AssertionError(f"curl {target} exited {result.returncode}: {result.stderr}")
        head, _, body = result.stdout.partition("\n\n")  # (text mode made CR LF into LF)
        return head, body


def closes_within(port, first_bytes, seconds):
    """Sends `first_bytes` on a new connection and waits up to `seconds` for
    the service to close it; what it sent back, or None when still open."""
    with socket.create_connection(("127.0.0.1", port), timeout=seconds) as connection:
        connection.sendall(first_bytes)
        received = b""
        try:
            while True:
                chunk = connection.recv(4096)
                if not chunk:
                    return received
                received += chunk
        except socket.timeout:
            return None
        except ConnectionResetError:
            return received


@unittest.skipUnless(EMULATOR, "needs the dedi-emulator daemon")
class TlsWithPemFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.ids = Identities()
        cls.service = Service(extra_settings=cls.ids.pem_settings() + f"RequestTimeoutMs={REQUEST_TIMEOUT_MS}\n")
        cls.emulator = Emulator(cls.service.folder, ["0A1B2C3D"])
        cls.service.start(cls.emulator)

    @classmethod
    def tearDownClass(cls):
        cls.service.close()
        cls.emulator.stop()

    def curl(self):
        return Curl(self.service.port, self.ids.cert, self.ids.folder)

    def test_curl_logs_in_and_reads_a_key(self):
        curl = self.curl()
        head, body = curl.request("/act", f"action=login2&usr=bob&pwd={USERS['bob']}")
        self.assertEqual(body, "{ErrNo : 0}")
        self.assertRegex(head, r"(?im)^Set-Cookie: IDHTTPSESSIONID=[0-9a-f]+;.*; Secure\s*$")
        self.assertEqual(curl.request("/cmd/SelectDevice(10.27.44.61)")[1], "{  ErrNo : 21 }")
        self.assertEqual(curl.request("/cmd/GetSerial()")[1], "{  ErrNo : 0 , Result : '10.27.44.61' }")
        zero_pwd = ".".join(["0"] * 16)
        self.assertEqual(curl.request(f"/cmd/GetDataBlockStr(10.20.30.40,{zero_pwd},0,4)")[1],
                         "{  ErrNo : 0 , Result : '    ' }")

    def test_plain_http_to_the_tls_port_is_closed_and_harms_nothing(self):
        answer = closes_within(self.service.port, b"GET /home HTTP/1.1\r\nHost: localhost\r\n\r\n", 30)
        self.assertIsNotNone(answer, "the connection stayed open")
        self.assertFalse(answer.startswith(b"HTTP/"), answer)  # at most a TLS alert
        self.assertIn("Connected devices", self.curl().request("/home")[1])

    def test_garbage_and_stalled_handshakes_are_closed_while_others_are_served(self):
        hello_start = bytes.fromhex("160301")  # a handshake record's first bytes, then nothing
        stalled = []
        for _ in range(8):
            connection = socket.create_connection(("127.0.0.1", self.service.port), timeout=30)
            connection.sendall(hello_start)
            stalled.append(connection)
        self.addCleanup(lambda: [c.close() for c in stalled])
        garbage = bytes(range(256)) * 16
        self.assertIsNotNone(closes_within(self.service.port, garbage, 30), "garbage kept the connection open")
        self.assertIn("Connected devices", self.curl().request("/home")[1])
        # The request time-out (2 s here) ends each stalled handshake.
        for connection in stalled:
            try:
                self.assertEqual(connection.recv(4096), b"", "a stalled handshake got an answer")
            except ConnectionResetError:
                pass

    def test_tls_before_1_2_is_refused(self):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
        context.load_verify_locations(self.ids.cert)
        with warnings.catch_warnings():  # their deprecation is the point here
            warnings.simplefilter("ignore", DeprecationWarning)
            context.minimum_version = ssl.TLSVersion.TLSv1
            context.maximum_version = ssl.TLSVersion.TLSv1_1
        context.set_ciphers("DEFAULT:@SECLEVEL=0")
        with socket.create_connection(("127.0.0.1", self.service.port), timeout=30) as raw:
            with self.assertRaises(ssl.SSLError) as refused:
                context.wrap_socket(raw, server_hostname="localhost")
        self.assertIn("PROTOCOL_VERSION", str(refused.exception).upper().replace(" ", "_"))


class TlsWithPfxFile(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.ids = Identities()

    def test_pfx_files_as_windows_exports_them_are_served(self):
        # AES256-SHA256 (OpenSSL's default) and TripleDES-SHA1, the two encryptions Windows offers.
        for name, options in (("aes.pfx", ()), ("3des.pfx", ("-keypbe", "PBE-SHA1-3DES", "-certpbe", "PBE-SHA1-3DES",
                                                              "-macalg", "sha1"))):
            with self.subTest(name):
                service = Service(extra_settings=self.ids.pfx_settings(self.ids.pfx(name, *options))).start()
                self.addCleanup(service.close)
                curl = Curl(service.port, self.ids.cert, self.ids.folder)
                self.assertEqual(curl.request("/act", f"action=login2&usr=carol&pwd={USERS['carol']}")[1],
                                 "{ErrNo : 0}")
                self.assertNotIn(PFX_PASSWORD, service.log())
                service.close()


class TlsStartFailures(unittest.TestCase):
    """Files that cannot serve: the start stops with one clear line in
    errlog.txt, the port stays closed, and the PFX password is in no log."""

    def test_each_misfit_is_named_in_the_log(self):
        ids = Identities()
        mismatched = make_pfx(os.path.join(ids.folder, "mismatched.pfx"), ids.cert, None,
                              "-inkey", ids.other_key, "-nocerts", "-certfile", ids.cert)
        encrypted_key = os.path.join(ids.folder, "encrypted-key.pem")
        openssl("pkey", "-in", ids.key, "-aes256", "-passout", "pass:x", "-out", encrypted_key)
        cases = [
            ("a wrong PFX password", ids.pfx_settings(ids.pfx("site.pfx"), password="not-the-Password"),
             "TLSCertificatePfxPassword is not the password of "),
            ("a PFX without the private key", ids.pfx_settings(ids.pfx("no-key.pfx", "-nokeys")),
             "holds no private key; export the certificate with its private key"),
            ("a PFX whose key belongs to another certificate", ids.pfx_settings(mismatched),
             "belongs to none of its certificates"),
            ("PEM files of another certificate's key", ids.pem_settings(key=ids.other_key),
             "the private key does not belong to the certificate"),
            ("an encrypted PEM key", ids.pem_settings(key=encrypted_key), "is encrypted; the service needs it"),
            ("the certificate as the key", ids.pem_settings(key=ids.cert), "holds no PEM private key"),
        ]
        for what, settings, message in cases:
            with self.subTest(what):
                # A database without users: the start fails after opening it.
                service = Service(with_database=False, extra_settings=settings)
                try:
                    service.admin("create-db")
                    service.set_config(port=service.port)
                    service.start(wait_until_serving=False)
                    log = service.log()
                    self.assertRegex(log, r"\tStart\t.*" + message.replace(".", r"\.") + r".*\n", what)
                    self.assertNotIn("Start stage 3", log)
                    self.assertNotIn(PFX_PASSWORD, log)
                    self.assertNotIn("not-the-Password", log)
                    with self.assertRaises(ConnectionRefusedError):
                        socket.create_connection(("127.0.0.1", service.port), timeout=5)
                finally:
                    service.close()


if __name__ == "__main__":
    unittest.main()
