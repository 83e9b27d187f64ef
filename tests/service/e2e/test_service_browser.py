"""The administration pages in headless Chromium: logins, the form check and
saving the configuration."""
import os
import shutil
import tempfile
import unittest

from service_harness import Service

try:
    from selenium import webdriver
    from selenium.common.exceptions import NoAlertPresentException
    from selenium.webdriver.chrome.service import Service as DriverService
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support import expected_conditions
    from selenium.webdriver.support.wait import WebDriverWait
except ImportError:  # reported as a skip below
    webdriver = None

CHROMIUM = shutil.which("chromium")
CHROMEDRIVER = shutil.which("chromedriver")


@unittest.skipUnless(webdriver and CHROMIUM and CHROMEDRIVER, "needs chromium, chromedriver and python3-selenium")
class AdministrationPages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.service = Service().start()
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
        WebDriverWait(self.browser, 10).until(expected_conditions.staleness_of(page))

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
            WebDriverWait(self.browser, 10).until(expected_conditions.staleness_of(page))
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


if __name__ == "__main__":
    unittest.main()
