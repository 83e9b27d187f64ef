# SPDX-License-Identifier: Apache-2.0
"""End-to-end tests of THLwebService: the real program on loopback."""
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
    # before its answer came. Waits counted from those two moments, with a
    # second to spare, leave neither a slow login (a password hash under
    # Wine) nor a loaded machine to decide the outcome.
    TIMEOUT_S = 3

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
            sleep_until(sent + self.TIMEOUT_S - 1.0)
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
