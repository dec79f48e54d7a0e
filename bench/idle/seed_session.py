# SPDX-License-Identifier: MIT
# Signs in to the emulator's demo account and stores the session where the
# client reads it (the user's keyring, as the secure store writes it), so
# the client started next is signed in.
import datetime
import json
import subprocess
import urllib.request

SERVICE = "halvex"


def store(key, value):
    subprocess.run(["secret-tool", "store", "--label", f"{SERVICE} {key}", "user", key, "server", SERVICE,
                    "type", "plaintext"], input=value.encode(), check=True)


def main():
    body = json.dumps({"email": "demo@halvex.test", "password": "demo-password-1"}).encode()
    request = urllib.request.Request("http://127.0.0.1:8787/api/v1/auth/login", data=body,
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as answer:
        session = json.loads(answer.read())
    expires = datetime.datetime.now() + datetime.timedelta(seconds=int(session.get("expires_in", 3600)))
    store("halvex.account.access_token", session["access_token"])
    store("halvex.account.refresh_token", session["refresh_token"])
    store("halvex.account.access_expires_at", expires.strftime("%Y-%m-%dT%H:%M:%S.") + f"{expires.microsecond // 1000:03d}")


main()
