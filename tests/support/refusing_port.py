#!/usr/bin/env python3
"""Holds a free TCP port on 127.0.0.1 that refuses connections (bound, not listening) until it
is stopped, and prints its number: where the shell tests that launch the app point its servers,
so that no program answering on the bundle's fixed ports takes part."""
import signal
import socket

held = socket.socket()
held.bind(("127.0.0.1", 0))
print(held.getsockname()[1], flush=True)
signal.pause()
