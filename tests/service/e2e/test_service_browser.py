# SPDX-License-Identifier: Apache-2.0
"""The administration pages in headless Chromium: logins, the form check,
saving the configuration, the status and users pages, and a form of another
site. With THLWEB_SCREENSHOTS naming a folder, the status and users pages are
photographed into it."""
import http.server
import os
import shutil
import tempfile
import threading
import unittest

from service_harness import EMULATOR, Emulator, Service

try:
    from selenium import webdriver
    from selenium.common.exceptions import (NoAlertPresentException, StaleElementReferenceException, TimeoutException,
                                            WebDriverException)
    from selenium.webdriver.chrome.service import Service as DriverService
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.wait import WebDriverWait
except ImportError:  # reported as a skip below
    webdriver = None

CHROMIUM = shutil.which("chromium")


def wait_for_next_page(browser, page):
    """Waits until the element `page` of the page that was shown is gone."""
    def replaced(_):
        try:
            page.is_enabled()
            return False
        except StaleElementReferenceException:
            return True
        except WebDriverException as e:
            # Asked while the browser swaps the documents, the driver may say the
            # node has left the document instead of calling it stale.
            if "does not belong to the document" in str(e):
                return True
            raise
    WebDriverWait(browser, 10).until(replaced)
CHROMEDRIVER = shutil.which("chromedriver")


@unittest.skipUnless(webdriver and CHROMIUM and CHROMEDRIVER, "needs chromium, chromedriver and python3-selenium")
class AdministrationPages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.service = Service()
        cls.emulator = Emulator(cls.service.folder, ["0A1B2C3D", "5E6F7A8B"]) if EMULATOR else None
        cls.service.start(cls.emulator)
        cls.profile = tempfile.mkdtemp(prefix="thlweb-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--user-data-dir=" + cls.profile):
            options.add_argument(flag)
        cls.browser = webdriver.Chrome(service=DriverService(CHROMEDRIVER), options=options)
        cls.base = f"http://127.0.0.1:{cls.service.port}"

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        shutil.rmtree(cls.profile, ignore_errors=True)
        cls.service.close()
        if cls.emulator:
            cls.emulator.stop()

    def setUp(self):
        self.browser.delete_all_cookies()
        self.service.set_config(port=self.service.port, remote_web=False)

    def open(self, path):
        self.browser.get(self.base + path)

    def text(self):
        return self.browser.find_element(By.TAG_NAME, "body").text

    def submit(self):
        """Clicks the form's button and waits for the answer page."""
        page = self.browser.find_element(By.TAG_NAME, "html")
        self.browser.find_element(By.NAME, "B1").click()
        wait_for_next_page(self.browser, page)

    def login(self, user, password):
        self.open("/home")
        self.browser.find_element(By.NAME, "usr").send_keys(user)
        self.browser.find_element(By.NAME, "pwd").send_keys(password)
        self.submit()

    def alert_after_saving(self, port):
        field = self.browser.find_element(By.NAME, "Portnum")
        field.clear()
        field.send_keys(port)
        page = self.browser.find_element(By.TAG_NAME, "html")
        self.browser.find_element(By.NAME, "B1").click()
        try:
            alert = self.browser.switch_to.alert
        except NoAlertPresentException:
            wait_for_next_page(self.browser, page)
            return None
        text = alert.text
        alert.accept()
        return text

    def test_login_and_logout_redirects(self):
        self.login("admin", "wrong")
        self.assertTrue(self.browser.current_url.endswith("/home?err=3"))
        self.assertIn("Username or Password is incorrect!", self.text())
        self.login("bob", "bob-Pass1")
        self.assertTrue(self.browser.current_url.endswith("/home?err=0"))
        self.assertIn("Login Succeed!", self.text())
        self.assertIn("Please login by administrator user to more options!", self.text())
        self.login("admin", self.service.admin_password)
        self.assertIn("You are logged in as administrator.", self.text())
        self.submit()  # Logout
        self.assertTrue(self.browser.current_url.endswith("/home"))
        self.assertIn("Please login by administrator user", self.text())
        self.open("/cfg")
        self.assertTrue(self.browser.current_url.endswith("/home?err=2"))
        self.assertIn("Please login first!", self.text())

    def test_form_check_alerts(self):
        self.login("admin", self.service.admin_password)
        self.open("/cfg")
        quoted = '"TCP/IP Port"'
        self.assertEqual(self.alert_after_saving(""), f"Please enter a value for the {quoted} field.")
        self.assertEqual(self.alert_after_saving("80a"), f"Please enter only digit characters in the {quoted} field.")
        range_alert = f'Please enter a value greater than "1" and less than "65536" in the {quoted} field.'
        self.assertEqual(self.alert_after_saving("1"), range_alert)
        self.assertEqual(self.alert_after_saving("65536"), range_alert)
        self.assertTrue(self.browser.current_url.endswith("/cfg"))  # nothing was sent
        self.browser.execute_script(
            "for (const n of ['PSK1', 'PSK2']) document.getElementsByName(n)[0].disabled = false;")
        self.browser.find_element(By.NAME, "PSK1").send_keys("1234")
        self.assertEqual(self.alert_after_saving("8000"), "Preshared key and confirmation is not equal!")

    def test_saving_the_configuration(self):
        self.login("admin", self.service.admin_password)
        self.open("/cfg")
        self.browser.find_element(By.NAME, "remoteweb").click()
        self.assertIsNone(self.alert_after_saving(str(self.service.port)))
        self.assertTrue(self.browser.current_url.endswith("/cfg?err=0"))
        self.assertIn("Configuration changed successfully!", self.text())
        self.assertEqual(self.service.config(), (self.service.port, 1))
        self.assertIsNone(self.alert_after_saving("9123"))
        self.assertTrue(self.browser.current_url.endswith("/cfg?err=3"))
        self.assertIn("to apply new port please restart the service.", self.text())
        self.assertEqual(self.browser.find_element(By.NAME, "Portnum").get_attribute("value"), "9123")
        self.assertEqual(self.service.config(), (9123, 1))

    def photograph(self, name):
        folder = os.environ.get("THLWEB_SCREENSHOTS")
        if folder:
            self.browser.set_window_size(800, 1100)
            self.browser.save_screenshot(os.path.join(folder, name))

    def cells(self, table_id):
        rows = self.browser.find_elements(By.CSS_SELECTOR, f"#{table_id} tr")
        return [[cell.text for cell in row.find_elements(By.TAG_NAME, "td")] for row in rows[1:]]

    def test_status_page_lists_keys_sessions_and_the_log(self):
        self.open("/status")
        self.assertTrue(self.browser.current_url.endswith("/home?err=2"))
        program = self.service.client()
        self.assertEqual(program.login2("bob", "bob-Pass1"), "{ErrNo : 0}")
        if self.emulator:
            self.assertEqual(program.cmd("SelectDevice(10.27.44.61)"), "{  ErrNo : 21 }")
        self.login("admin", self.service.admin_password)
        self.open("/status")
        if self.emulator:
            self.assertEqual(self.cells("keys"), [["10.27.44.61", "9.2", "Ready"], ["94.111.122.139", "9.2", "Ready"]])
        sessions = self.cells("sessions")
        self.assertEqual(sessions[0][:3], ["admin", "127.0.0.1", "none"])  # the browser's own, used last
        self.assertIn(["bob", "127.0.0.1", "10.27.44.61" if self.emulator else "none"], [row[:3] for row in sessions])
        self.assertRegex(self.browser.find_element(By.ID, "session-log").text, r"^[0-9a-f]{8}\.\.\.@127\.0\.0\.1")
        self.photograph("service-status.png")

    def test_users_page_adds_changes_and_removes_users(self):
        self.service.admin("add-user", "<i>eve</i>", stdin="eve-Pass")
        self.login("admin", self.service.admin_password)
        self.open("/users")
        self.assertIn(["<i>eve</i>", "no"], [row[:2] for row in self.cells("users")])
        form = self.browser.find_element(By.ID, "adduser")
        form.find_element(By.NAME, "name").send_keys("dave")
        form.find_element(By.NAME, "pwd").send_keys("dave-Pass")
        form.find_element(By.NAME, "admin").click()
        self.submit()
        self.assertTrue(self.browser.current_url.endswith("/users?err=0"))
        self.assertIn("Changes saved!", self.text())
        self.assertIn(["dave", "yes"], [row[:2] for row in self.cells("users")])
        self.assertEqual(self.service.client().login2("dave", "dave-Pass"), "{ErrNo : 0}")

        def row_form(user, form_class):
            return self.browser.find_element(By.CSS_SELECTOR, f'tr[data-user="{user}"] form.{form_class}')

        def press(form, confirm=False):
            page = self.browser.find_element(By.TAG_NAME, "html")
            form.find_element(By.CSS_SELECTOR, "input[type=submit]").click()
            if confirm:
                self.browser.switch_to.alert.accept()
            wait_for_next_page(self.browser, page)

        form = row_form("dave", "setpassword")
        form.find_element(By.NAME, "pwd").send_keys("other-Pass")
        press(form)
        self.assertEqual(self.service.client().login2("dave", "other-Pass"), "{ErrNo : 0}")
        press(row_form("dave", "setadmin"))
        self.assertIn(["dave", "no"], [row[:2] for row in self.cells("users")])
        press(row_form("admin", "deluser"), confirm=True)
        self.assertIn("The user admin is always an administrator and cannot be removed!", self.text())
        self.photograph("service-users.png")
        press(row_form("dave", "deluser"), confirm=True)
        self.assertNotIn("dave", [row[0] for row in self.cells("users")])
        self.assertNotIn("other-Pass", self.browser.page_source)

    def test_a_command_answer_runs_no_script(self):
        # A command's answer carries the caller's text as it is (here the
        # shared value): opened in a logged-in browser it must stay inert.
        self.login("bob", "bob-Pass1")
        self.open("/cmd/set_userpwd(<img src=x onerror=document.title='ran'>)")
        self.open("/cmd/get_userpwd()")
        self.assertIn("Result", self.browser.page_source)
        try:
            WebDriverWait(self.browser, 2).until(lambda b: b.title == "ran")
        except TimeoutException:
            pass
        self.assertNotEqual(self.browser.title, "ran")

    def serve_from_another_site(self, page):
        """Serves `page` at 127.0.0.2 until the returned server is shut down."""
        class Page(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.end_headers()
                self.wfile.write(page)

            def log_message(self, *args):
                pass

        # Threads, so that an idle connection the browser opened ahead does not hold the server.
        other_site = http.server.ThreadingHTTPServer(("127.0.0.2", 0), Page)
        other_site.daemon_threads = True
        other_site.block_on_close = False
        threading.Thread(target=other_site.serve_forever, daemon=True).start()
        return other_site

    def post_from_another_site(self, fields):
        """Opens a page of another site whose form posts `fields` to /act at once."""
        target = f"http://127.0.0.1:{self.service.port}/act"
        inputs = "".join(f'<input name="{name}" value="{value}">' for name, value in fields.items())
        attack = (f'<form method="POST" action="{target}">{inputs}</form>'
                  '<script>document.forms[0].submit()</script>').encode()
        other_site = self.serve_from_another_site(attack)
        try:
            self.browser.get(f"http://127.0.0.2:{other_site.server_port}/")
            WebDriverWait(self.browser, 10).until(lambda b: b.current_url.startswith(target[:-4]))
        finally:
            other_site.shutdown()
            other_site.server_close()

    def test_a_login_form_of_another_site_logs_nobody_in(self):
        self.post_from_another_site({"action": "login", "usr": "bob", "pwd": "bob-Pass1"})
        self.assertTrue(self.browser.current_url.endswith("/home?err=3"), self.browser.current_url)
        self.login("bob", "bob-Pass1")  # the service's own form still logs in
        self.assertTrue(self.browser.current_url.endswith("/home?err=0"), self.browser.current_url)

    def test_a_form_of_another_site_changes_nothing(self):
        self.login("admin", self.service.admin_password)
        self.open("/cfg")
        self.post_from_another_site({"action": "savecfg", "Portnum": "9999", "remoteweb": "ON"})
        # The browser sent the post without the session cookie (SameSite=Lax),
        # so it came from no administrator.
        self.assertTrue(self.browser.current_url.endswith("/home?err=2"), self.browser.current_url)
        self.assertEqual(self.service.config(), (self.service.port, 0))


if __name__ == "__main__":
    unittest.main()
