# SPDX-License-Identifier: Apache-2.0
"""End-to-end tests of THLwebService: the real program on loopback."""
import http.client
import re
import socket
import time
import unittest

from service_harness import EMULATOR, USERS, Emulator, Service, wait_for

VID = "10.20.30.40"
ZERO_PWD = ".".join(["0"] * 16)


class ServiceWithoutDatabase(unittest.TestCase):
    def test_start_is_logged_and_nothing_is_served(self):
        service = Service(with_database=False)
        self.addCleanup(service.close)
        service.start(wait_until_serving=False)
        log = service.log()
        self.assertRegex(log, r"\tDoing Starting\.\.\.\n.*\tDoing Start stage 1\n.*\tStart\tcannot open the database")
        self.assertNotIn("Start stage 2", log)
        time.sleep(0.3)
        self.assertIsNone(service.process.poll(), "the service must keep running")
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", service.port), timeout=2)
        service.stop()
        self.assertEqual(service.process.returncode, 0)
        self.assertRegex(service.log(), r"Doing Stopping\.\.\.\n(.*\tDoing Stop stage [1-4]\n){4}$")


def sleep_until(moment):
    time.sleep(max(0.0, moment - time.monotonic()))


class SessionIdleTime(unittest.TestCase):
    # A request restarts the idle time when it arrives: after it was sent and
    # before its answer came. Waits counted from those two moments, with half
    # the time-out to spare, leave neither a slow login (a password hash under
    # Wine) nor a loaded machine (a request reached the service more than a
    # second after it was sent) to decide the outcome.
    TIMEOUT_S = 8
    SPARE_S = TIMEOUT_S / 2

    def test_each_request_restarts_the_idle_time_and_an_idle_session_ends(self):
        service = Service(session_timeout_ms=self.TIMEOUT_S * 1000).start()
        self.addCleanup(service.close)
        client = service.client()
        sent = time.monotonic()
        self.assertEqual(client.login2("carol", USERS["carol"]), "{ErrNo : 0}")
        logged_in = time.monotonic()
        # Requests within the time-out of each other keep the session past the
        # time-out counted from the login. The error number belongs to the
        # whole service; the gate is what shows the login.
        while sent < logged_in + self.TIMEOUT_S + 0.5:
            sleep_until(sent + self.TIMEOUT_S - self.SPARE_S)
            sent = time.monotonic()
            self.assertRegex(client.cmd("get_errno()"), r"^\{  ErrNo : \d+ \}$")
        time.sleep(self.TIMEOUT_S + 1.0)
        self.assertEqual(client.cmd("get_errno()"), "{ ErrNo : 29 }")


class ServiceLogins(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.service = Service().start()

    @classmethod
    def tearDownClass(cls):
        cls.service.close()

    def test_admin_is_refused_for_commands(self):
        admin = self.service.client()
        self.assertEqual(admin.login2("admin", self.service.admin_password), "{ErrNo : 0}")
        for command in ("GetDeviceCount()", "get_errno()", "GetFirstDevice()"):
            self.assertEqual(admin.cmd(command), "{ ErrNo : 29 }", command)
        bob = self.service.client()
        self.assertEqual(bob.login2("bob", USERS["bob"]), "{ErrNo : 0}")
        self.assertEqual(bob.cmd("get_errno()"), "{  ErrNo : 0 }")

    def test_remote_address_rules(self):
        remote = self.service.client("127.0.0.2")
        self.assertEqual(remote.login2("admin", self.service.admin_password), "{ErrNo : 4}")
        self.assertEqual(remote.browser_login("admin", self.service.admin_password), "/home?err=4")
        self.assertEqual(remote.login2("bob", USERS["bob"]), "{ErrNo : 0}")
        local = self.service.client("127.0.0.1")
        self.assertEqual(local.browser_login("admin", self.service.admin_password), "/home?err=0")
        # A session belongs to the address that started it.
        thief = self.service.client("127.0.0.2")
        thief.cookie = local.cookie
        self.assertIn("Please login by administrator user", thief.get("/home"))
        self.assertNotEqual(thief.cookie, local.cookie)
        # Remote administration switched on.
        self.service.set_config(remote_web=True)
        try:
            self.assertEqual(remote.login2("admin", self.service.admin_password), "{ErrNo : 0}")
        finally:
            self.service.set_config(remote_web=False)

    def test_commands_are_percent_decoded_and_case_blind(self):
        client = self.service.client()
        client.login2("bob", USERS["bob"])
        first = client.cmd("GetFirstDevice()")
        self.assertEqual(client.cmd("getfirstdevice()"), first)
        self.assertEqual(client.get("/cmd/GetFirstDevice%28%29"), first)
        self.assertEqual(client.get("/cmd/set_userpwd(a%2Cb)"), "{ }")
        self.assertEqual(client.get("/cmd/get_userpwd()"), "{  Result : a,b }")
        status, _, body = client.request("GET", "/cmd/getdatablockstr(1,2,x,4)")
        self.assertEqual((status, body), (200, b"{ ErrNo : 132 }"))

    def test_pages_and_files(self):
        client = self.service.client()
        status, location, _ = client.request("GET", "/")
        self.assertEqual((status, location), (302, "/home"))
        status, _, image = client.request("GET", "/img/NETPAGE_01.JPG")
        self.assertEqual(status, 200)
        self.assertEqual(image[:2], b"\xff\xd8")  # a JPEG
        self.assertEqual(client.request("GET", "/img/..%2FdbNetServer.db")[0], 503)
        self.assertIn(b"IDHTTPSESSIONID", client.request("GET", "/sample.htm")[2])


class AnswerHeaders(unittest.TestCase):
    """What a browser may do with an answer: no sniffing anywhere, nothing run
    in a command's answer, nothing framed, the administrator's pages never
    kept; and only this site's pages may log a browser in."""

    @classmethod
    def setUpClass(cls):
        cls.service = Service().start()

    @classmethod
    def tearDownClass(cls):
        cls.service.close()

    def headers(self, method, target, headers=None, body=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.service.port, timeout=30)
        conn.request(method, target, body=body, headers=headers or {})
        response = conn.getresponse()
        response.read()
        conn.close()
        return response.status, {name.lower(): value for name, value in response.getheaders()}

    def test_every_answer_says_nosniff_and_commands_run_nothing(self):
        for target in ("/home", "/cmd/get_errno()", "/img/netpage_01.jpg", "/sample.htm", "/act", "/", "/tmlp",
                       "/img/missing.jpg"):
            with self.subTest(target):
                _, headers = self.headers("GET", target)
                self.assertEqual(headers.get("x-content-type-options"), "nosniff")
                if target.startswith("/cmd/"):
                    self.assertEqual(headers.get("content-security-policy"), "default-src 'none'; sandbox")
                elif target != "/":
                    self.assertIn("frame-ancestors 'none'", headers.get("content-security-policy", ""))
                    self.assertIn("default-src 'none'", headers.get("content-security-policy", ""))

    def test_the_administrators_pages_are_never_kept(self):
        admin = self.service.client()
        self.assertEqual(admin.browser_login("admin", self.service.admin_password), "/home?err=0")
        for page in ("/status", "/users", "/cfg"):
            with self.subTest(page):
                _, headers = self.headers("GET", page, {"Cookie": "IDHTTPSESSIONID=" + admin.cookie})
                self.assertEqual(headers.get("cache-control"), "no-store")

    def test_logins_from_another_site_are_refused(self):
        port = self.service.port
        form = {"Content-Type": "application/x-www-form-urlencoded"}
        browser = "action=login&usr=bob&pwd=" + USERS["bob"]
        program = "action=login2&usr=bob&pwd=" + USERS["bob"]
        cases = [
            (browser, {"Origin": "http://127.0.0.2:8000"}, 302, "/home?err=3"),
            (browser, {"Origin": "null"}, 302, "/home?err=3"),
            (browser, {"Referer": "http://evil.example/page"}, 302, "/home?err=3"),
            (browser, {"Origin": f"http://127.0.0.1:{port}"}, 302, "/home?err=0"),
            (program, {"Origin": "http://127.0.0.2:8000"}, 200, None),
            (program, {}, 200, None),
        ]
        for body, origin, status, location in cases:
            with self.subTest(body=body[:13], origin=origin):
                conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
                conn.request("POST", "/act", body=body, headers={**form, **origin})
                response = conn.getresponse()
                answer = response.read()
                conn.close()
                self.assertEqual(response.status, status)
                if location:
                    self.assertEqual(response.getheader("Location"), location)
                else:
                    self.assertEqual(answer, b"{ErrNo : 4}" if origin else b"{ErrNo : 0}")


class HostNames(unittest.TestCase):
    """A page of another site whose name points at this computer (DNS
    rebinding) is not served; the service's own names and addresses are."""

    def status_for_host(self, service, host, target="/home"):
        conn = http.client.HTTPConnection("127.0.0.1", service.port, timeout=30)
        conn.putrequest("GET", target, skip_host=True)
        conn.putheader("Host", host)
        conn.endheaders()
        response = conn.getresponse()
        response.read()
        conn.close()
        return response.status

    def test_only_the_services_names_and_any_address(self):
        service = Service().start()
        self.addCleanup(service.close)
        port = service.port
        for host, status in ((f"127.0.0.1:{port}", 200), (f"localhost:{port}", 200), (socket.gethostname(), 200),
                             ("192.168.1.20", 200), (f"[::1]:{port}", 200), ("evil.example", 421),
                             (f"evil.example:{port}", 421)):
            with self.subTest(host):
                self.assertEqual(self.status_for_host(service, host), status)
        self.assertEqual(self.status_for_host(service, "evil.example", "/cmd/get_errno()"), 421)

    def test_allowed_hosts_setting(self):
        service = Service(extra_settings="AllowedHosts=keys.example.lan\n").start()
        self.addCleanup(service.close)
        self.assertEqual(self.status_for_host(service, "keys.example.lan"), 200)
        self.assertEqual(self.status_for_host(service, "localhost"), 421)
        self.assertEqual(self.status_for_host(service, "127.0.0.1"), 200)


class SessionsEndWithTheirAuthority(unittest.TestCase):
    """A login lasts only as long as what it was granted for: the user, the
    password and the Admin flag, changed on the users page or by the
    administration commands, and at most SessionMaxLifetimeMs."""

    def setUp(self):
        self.service = Service().start()
        self.addCleanup(self.service.close)
        self.admin = self.service.client()
        self.assertEqual(self.admin.browser_login("admin", self.service.admin_password), "/home?err=0")

    def logged_in(self, user, password):
        client = self.service.client()
        self.assertEqual(client.login2(user, password), "{ErrNo : 0}")
        self.assertRegex(client.cmd("get_errno()"), r"^\{  ErrNo : \d+ \}$")
        return client

    def users_page_action(self, action, name, **fields):
        token = re.search(r'name="token" value="([0-9a-f]+)"', self.admin.get("/users")).group(1)
        status, location, _ = self.admin.request(
            "POST", "/act", {"action": action, "name": name, "token": token, **fields})
        self.assertEqual((status, location), (302, "/users?err=0"))

    def test_changes_on_the_users_page_end_that_users_sessions(self):
        bob = self.logged_in("bob", USERS["bob"])
        carol = self.logged_in("carol", USERS["carol"])
        self.users_page_action("deluser", "bob")
        self.assertEqual(bob.cmd("get_errno()"), "{ ErrNo : 29 }")
        self.assertRegex(carol.cmd("get_errno()"), r"^\{  ErrNo : \d+ \}$")
        self.users_page_action("setpassword", "carol", pwd="carol-New1")
        self.assertEqual(carol.cmd("get_errno()"), "{ ErrNo : 29 }")
        carol = self.logged_in("carol", "carol-New1")
        self.users_page_action("setadmin", "carol", admin="ON")
        self.assertEqual(carol.cmd("get_errno()"), "{ ErrNo : 29 }")
        # The administrator's own session outlives a change of its own password.
        self.users_page_action("setpassword", "admin", pwd="admin-New4")
        self.assertIn("You are logged in as administrator.", self.admin.get("/home"))

    def test_administration_commands_end_that_users_sessions(self):
        for change, args in (("remove-user", ["bob"]), ("set-password", ["carol"]), ("set-admin", ["dave", "on"])):
            with self.subTest(change):
                if change == "set-admin":
                    self.service.admin("add-user", "dave", stdin="dave-Pass5")
                user = args[0]
                password = {"bob": USERS["bob"], "carol": USERS["carol"], "dave": "dave-Pass5"}[user]
                client = self.logged_in(user, password)
                self.service.admin(change, *args, stdin="other-Pass6")
                # Another process's change is seen within a second; the wait
                # only bounds a hang (a loaded machine took longer than 3 s).
                wait_for(lambda: client.cmd("get_errno()") == "{ ErrNo : 29 }", timeout=30,
                         what=f"the end of {user}'s login after {change}")
        self.assertIn("You are logged in as administrator.", self.admin.get("/home"))

    def test_a_busy_session_ends_after_its_lifetime(self):
        self.service.close()
        lifetime_s = 8
        self.service = Service(extra_settings=f"SessionMaxLifetimeMs={lifetime_s * 1000}\n").start()
        self.addCleanup(self.service.close)
        # The session starts after the login was sent and before its answer
        # came (its hash, slow on a loaded machine, comes first): requests
        # until two seconds before the earliest end, the check a second after
        # the latest.
        sent = time.monotonic()
        bob = self.logged_in("bob", USERS["bob"])
        answered = time.monotonic()
        while time.monotonic() < sent + lifetime_s - 2.0:
            self.assertRegex(bob.cmd("get_errno()"), r"^\{  ErrNo : \d+ \}$")
            time.sleep(0.3)
        time.sleep(max(0.0, answered + lifetime_s + 1.0 - time.monotonic()))
        self.assertEqual(bob.cmd("get_errno()"), "{ ErrNo : 29 }")


@unittest.skipUnless(EMULATOR, "needs the dedi-emulator daemon")
class ServiceWithVirtualKeys(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.service = Service()
        cls.emulator = Emulator(cls.service.folder, ["0A1B2C3D", "01020304"])
        cls.service.start(cls.emulator)

    @classmethod
    def tearDownClass(cls):
        cls.service.close()
        cls.emulator.stop()

    def test_two_clients_bound_to_two_keys_interleave(self):
        bob = self.service.client("127.0.0.1")
        carol = self.service.client("127.0.0.2")
        self.assertEqual(bob.login2("bob", USERS["bob"]), "{ErrNo : 0}")
        self.assertEqual(carol.login2("carol", USERS["carol"]), "{ErrNo : 0}")
        self.assertEqual(bob.cmd("GetDeviceCount()"), "{  ErrNo : 0 , Result : 2 }")
        self.assertEqual(bob.cmd("SelectDevice(10.27.44.61)"), "{  ErrNo : 21 }")
        self.assertEqual(carol.cmd("SelectDevice(1.2.3.4)"), "{  ErrNo : 21 }")
        for round_ in range(5):
            self.assertEqual(bob.cmd(f"SetDataByte({VID},{ZERO_PWD},0,{round_ + 1})"), "{  ErrNo : 0 }")
            self.assertEqual(carol.cmd(f"SetDataByte({VID},{ZERO_PWD},0,{round_ + 101})"), "{  ErrNo : 0 }")
            self.assertEqual(bob.cmd("GetSerial()"), "{  ErrNo : 0 , Result : '10.27.44.61' }")
            self.assertEqual(carol.cmd("GetSerial()"), "{  ErrNo : 0 , Result : '1.2.3.4' }")
        self.assertEqual(bob.cmd(f"GetDataByte({VID},{ZERO_PWD},0)"), "{  ErrNo : 0 , Result : 5 }")
        self.assertEqual(carol.cmd(f"GetDataByte({VID},{ZERO_PWD},0)"), "{  ErrNo : 0 , Result : 105 }")
        home = self.service.client().get("/home")
        self.assertIn("10.27.44.61(", home)
        self.assertIn("1.2.3.4(", home)


if __name__ == "__main__":
    unittest.main()
