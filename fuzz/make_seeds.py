#!/usr/bin/env python3
"""Writes the seed corpora of fuzz/corpus/<target>/.

Two kinds of seed:
  hand-*  small examples of each format, written from the byte strings below;
  sim-*   real replies of the test print server, captured over 127.0.0.1 when
          the path of a built qvr4210-sim is given:

    fuzz/make_seeds.py build/dev/sim/qvr4210-sim

Without it only the hand-made seeds are (re)written. Nothing is sent anywhere
but to the simulator on the loopback address.

Targets that read several datagrams take them as a two-byte little-endian
length followed by the datagram's bytes, one after the other (fuzz_input.h);
fuzz_reply_assembly reads one byte before them that picks the reply area
(0: the callers' 20480 bytes); fuzz_sim_request reads two (the time between
datagrams, the device faults) before the request datagrams it feeds the test
print server.
"""

import os
import socket
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def chunks(datagrams):
    return b"".join(struct.pack("<H", len(d)) + d for d in datagrams)


def reply_datagrams(payload, chunk=512, status=0, tag=b"GP1A2B3C"):
    """Reply datagrams as a print server frames them (13-byte header)."""
    pieces = [payload[i:i + chunk] for i in range(0, len(payload), chunk)] or [b""]
    out = []
    for i, piece in enumerate(pieces):
        header = bytes([0x40, len(pieces) - 1 - i, status]) + struct.pack("<H", len(payload))
        out.append(header + tag[:8].ljust(8, b"\0") + piece)
    return out


def discovery_reply(identifier, name, model=b"QVR4210", address=b"192.168.1.37"):
    reply = bytearray(reply_datagrams(b"", tag=identifier)[0])
    reply += bytes(89 - len(reply))
    reply[5:25] = identifier[:20].ljust(20, b"\0")
    reply[25:45] = model[:20].ljust(20, b"\0")
    reply[45:65] = address[:20].ljust(20, b"\0")
    reply[69:89] = name[:20].ljust(20, b"\0")
    return bytes(reply)


SETTINGS = (b"0001 :Office PS\r\n4000 :192.168.1.50\r\n4001 :192.168.1.1\r\n"
            b"4002 :255.255.0.0\r\n4020 :Disable\r\n4021 :Enable\r\n7000 :HomeNet\r\n"
            b"7001 :61\r\n7002 :4\r\n7003 :1\r\n7004 :13\r\n7005 :2\r\n"
            b"7006 :0123456789abcdef0123456789\r\n7007 :1111111111\r\n7008 :\r\n7009 :\r\n"
            b"7012 :2\r\n7014 :  v14  \r\n7017 :WPA-PSK\r\n7018 :-3\r\n7019 :pass phrase\r\n"
            b"7020 :v20\r\n7021 :HomeNet\x0c0013f7a1b2c4\x0c6\x0c0\x0c2\x0c82\x0b\r\n7022 :9\r\n")
SURVEY = (b"HomeNet\x0c0013F7A1B2C4\x0c6\x0c0\x0c2\x0c82\x0b"
          b"CafeGuest\x0c00904B1C2D3E\x0c11\x0c0\x0c0\x0c100\x0b"
          b"OldLink\x0c0050BA112233\x0c1\x0c0\x0c1\x0c9\x0b")
STATUS = (b"PORT P1\r\nSTATE:\r\nPRINTER STATUS:Ready\r\nJOBS:0\r\n(P1)\r\n"
          b"PORT P2\r\nSTATE:\r\nPRINTER STATUS:Paper Out\r\nJOBS:1\r\n(P2)\r\n"
          b"PORT P3\r\nSTATE:\r\nPRINTER STATUS:No Printer\r\n")


def request_datagrams(target, text):
    """Request datagrams as a client frames them (12-byte header, 384 bytes each)."""
    pieces = [text[i:i + 384] for i in range(0, len(text), 384)] or [b""]
    return [bytes([0x40, len(pieces) - 1 - i]) + struct.pack("<H", len(text)) + target[:8].ljust(8, b"\0") + piece
            for i, piece in enumerate(pieces)]


def requests(step, faults, *pairs):
    """A fuzz_sim_request input: the time between datagrams (tenths of a
    second), the device faults, then each (target, text) request's datagrams."""
    datagrams = []
    for target, text in pairs:
        datagrams += request_datagrams(target, text)
    return bytes([step, faults]) + chunks(datagrams)


JOIN_HOMENET = b"9204:7000 :HomeNet\n7003 :2\n7012 :1\n7019 :skyvale-demo\n4020 :Enable\n"


def echo_reply(identifier, sequence, data=b"Ping IP Address\0"):
    message = bytes([0, 0, 0, 0]) + struct.pack(">HH", identifier, sequence) + data
    return message


def ipv4_header(length):
    return bytes([0x45, 0, *struct.pack(">H", 20 + length), 0, 0, 0x40, 0, 64, 1, 0, 0,
                  127, 0, 0, 1, 127, 0, 0, 1])


def hand_made():
    payload = SETTINGS
    write("reply_assembly", "hand-one-datagram", b"\0" + chunks(reply_datagrams(b"connect ready\r\n")))
    write("reply_assembly", "hand-three-datagrams", b"\0" + chunks(reply_datagrams(payload, 300)))
    write("reply_assembly", "hand-small-area", b"\x05" + chunks(reply_datagrams(payload, 300)))
    write("reply_assembly", "hand-bad-status-then-good",
          b"\0" + chunks(reply_datagrams(b"ERROR\r\n", status=1) + reply_datagrams(b"OK\r\n")))
    lost = reply_datagrams(payload, 200)
    write("reply_assembly", "hand-lost-datagram", b"\0" + chunks(lost[:1] + lost[2:]))
    write("reply_assembly", "hand-short", b"\0" + chunks([b"\x40\x00\x00"]))

    write("discovery_reply", "hand-two-servers",
          chunks([discovery_reply(b"GP1A2B3C", b"PS-1A2B3C"),
                  discovery_reply(b"GP00FFEE", b"PS-00FFEE")]))
    write("discovery_reply", "hand-full-identifier",
          chunks([discovery_reply(b"GP0123456789ABCDEF01", b"N" * 20)]))
    write("discovery_reply", "hand-truncated-and-wrong-prefix",
          chunks([discovery_reply(b"GP5A6B7C01", b"PS-5A6B7C")[:40],
                  discovery_reply(b"GQ5A6B7C", b"x")]))

    write("device_config", "hand-every-key", SETTINGS)
    write("device_config", "hand-lf-only", SETTINGS.replace(b"\r\n", b"\n"))
    write("device_config", "hand-key-without-colon", b"7003 2\r\n7004 :13\r\n")
    write("device_config", "hand-short-key", b"\r\n70")

    write("survey_list", "hand-three-networks", SURVEY)
    write("survey_list", "hand-odd-records", b"a\x0b\x0cb\x0cc\x0cd\x0ce\x0cf\x0cg\x0bno end")

    write("printer_status", "hand-three-ports", STATUS)
    write("printer_status", "hand-no-status-line", b"STATE:\r\nPRINTER STATUS")

    write("bidirectional_reply", "hand-answered", b"0MODEL:LaserJet 1100\r\nCMD:PCL\r\n")
    write("bidirectional_reply", "hand-status-two", b"2busy")
    write("bidirectional_reply", "hand-model-later", b"0CMD:PCL;MODEL:Deskjet\r\n")

    write("connect_reply", "hand-ready", b"connect ready\r\n")
    write("connect_reply", "hand-not-connected", b"not connected\r\n")

    reply = echo_reply(0x1234, 7)
    write("echo_reply", "hand-datagram-socket", reply)
    write("echo_reply", "hand-raw-socket", ipv4_header(len(reply)) + reply)
    write("echo_reply", "hand-ip-options", bytes([0x46]) + ipv4_header(len(reply) + 4)[1:] +
          b"\x01\x01\x01\x00" + reply)

    write("cli_views", "hand-escape", b"\x00PS-\x1b[2J\xc2\x85\xff\xe2\x82\xac")
    write("cli_views", "hand-settings", b"\x01" + SETTINGS)
    write("cli_views", "hand-settings-secrets", b"\x81" + SETTINGS)
    write("cli_views", "hand-settings-json", b"\x41" + SETTINGS)
    write("cli_views", "hand-survey", b"\x02" + SURVEY)
    write("cli_views", "hand-survey-json", b"\x43" + SURVEY)
    write("cli_views", "hand-servers",
          b"\x04" + chunks([discovery_reply(b"GP1A2B3C", b"Office"),
                            discovery_reply(b"GP00FFEE", b"office"), b"OFFICE"]))
    write("cli_views", "hand-printers", b"\x06" + STATUS + b"MODEL:(null)\r\n")

    office, den, lab = b"GP1A2B3C", b"GP00FFEE", b"GP5A6B7C"
    write("sim_request", "hand-discovery", requests(0, 0, (b"XXXXXXXX", b"9007:\r\n")))
    write("sim_request", "hand-read", requests(0, 0, (office, b"9100:\r\n"), (den, b"9020:\r\n")))
    # The wizard's path: write, apply, ask for the link and an address, read back.
    write("sim_request", "hand-join-and-address",
          requests(50, 0, (office, JOIN_HOMENET), (office, b"9201:\r\n"), (office, b"9202:\r\n"),
                   (office, b"9206:\r\n"), (office, b"9202:\r\n"), (office, b"9100:\r\n")))
    write("sim_request", "hand-join-with-faults",
          requests(50, 0x1F, (lab, JOIN_HOMENET), (lab, b"9201:\r\n"), (lab, b"9206:\r\n"),
                   (lab, b"9100:\r\n")))
    write("sim_request", "hand-survey", requests(40, 0, (den, b"9107:\r\n"), (den, b"9100:\r\n")))
    write("sim_request", "hand-printers",
          requests(0, 0, (den, b"9500: P10000Am I a bidirectional printer?\r\n"),
                   (den, b"9500: P20000?\r\n"), (lab, b"9500: P1"), (office, b"9500:")))
    write("sim_request", "hand-refused-writes",
          requests(0, 0, (office, b"9204:7003 :9\n"), (office, b"9204:4000 :1.2.3\n"),
                   (office, b"9204:7000 :a\r\n"), (office, b"9204:8888 :x\n"), (office, b"9204:")))
    long_write = b"9204:7000 :" + b"N" * 500 + b"\n0001 :" + b"x" * 30 + b"\n"
    write("sim_request", "hand-long-write",
          requests(0, 0, (office, long_write), (office, b"9201:\r\n"), (b"XXXXXXXX", b"9007:\r\n")))
    # A request cut short by another and a fragment of the wrong size: the
    # requests after them must still be answered.
    broken = request_datagrams(office, long_write)
    write("sim_request", "hand-broken-fragments",
          bytes([0, 0]) + chunks([broken[0], request_datagrams(den, b"9100:\r\n")[0],
                                  broken[0], broken[1][:-1], b"\x40",
                                  request_datagrams(office, b"9100:\r\n")[0]]))


class Sim:
    """qvr4210-sim on 127.0.0.1 with a port of its own choosing."""

    def __init__(self, path, *flags):
        self.process = subprocess.Popen(
            [path, "--demo", "--port", "0", "--timing-scale", "0.01", "--quiet", *flags],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        line = self.process.stdout.readline().decode()
        self.port = int(line.split("127.0.0.1:")[1].split()[0])
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))

    def close(self):
        self.sock.close()
        self.process.terminate()
        self.process.wait()

    def request(self, target, text, wait=1.0):
        """Sends one request and returns its reply datagrams."""
        if len(text) > 384:
            raise ValueError("one datagram only")
        header = bytes([0x40, 0]) + struct.pack("<H", len(text)) + target[:8].ljust(8, b"\0")
        self.sock.sendto(header + text, ("127.0.0.1", self.port))
        replies = []
        deadline = time.monotonic() + wait
        while time.monotonic() < deadline:
            self.sock.settimeout(max(0.01, deadline - time.monotonic()))
            try:
                data, _ = self.sock.recvfrom(70000)
            except socket.timeout:
                break
            replies.append(data)
            if target != b"XXXXXXXX" and len(data) >= 2 and data[1] == 0:
                break
        return replies


def payload_of(datagrams):
    return b"".join(d[13:] for d in datagrams)


def captured(sim_path):
    sim = Sim(sim_path)
    try:
        found = sim.request(b"XXXXXXXX", b"9007:\r\n", wait=0.5)
        write("discovery_reply", "sim-9007-demo", chunks(found))
        write("cli_views", "sim-9007-demo", b"\x04" + chunks(found + [b"PS-00FFEE"]))

        settings = sim.request(b"GP1A2B3C", b"9100:\r\n")
        write("reply_assembly", "sim-9100", b"\0" + chunks(settings))
        write("device_config", "sim-9100", payload_of(settings))
        write("cli_views", "sim-9100", b"\x01" + payload_of(settings))

        text = payload_of(settings)
        survey = text.split(b"7021 :", 1)[1].split(b"\n", 1)[0] if b"7021 :" in text else b""
        survey = survey.lstrip(b" ").rstrip(b"\r")
        write("survey_list", "sim-7021", survey)
        write("cli_views", "sim-7021", b"\x02" + survey)

        status = sim.request(b"GP00FFEE", b"9020:\r\n")
        write("reply_assembly", "sim-9020", b"\0" + chunks(status))
        write("printer_status", "sim-9020", payload_of(status))
        write("cli_views", "sim-9020", b"\x06" + payload_of(status))

        for device, port in ((b"GP00FFEE", 1), (b"GP00FFEE", 2), (b"GP5A6B7C", 1)):
            probe = b"9500: P%d0000Am I a bidirectional printer?\r\n" % port
            answer = payload_of(sim.request(device, probe))
            write("bidirectional_reply", "sim-9500-%s-P%d" % (device.decode(), port), answer)

        write("connect_reply", "sim-9202", payload_of(sim.request(b"GP1A2B3C", b"9202:\r\n")))
    finally:
        sim.close()

    for fault in ("truncated", "wrong-prefix"):
        sim = Sim(sim_path, "--discovery-fault", fault)
        try:
            write("discovery_reply", "sim-9007-" + fault,
                  chunks(sim.request(b"XXXXXXXX", b"9007:\r\n", wait=0.5)))
        finally:
            sim.close()

    # A reply long enough for several datagrams (filler lines after the settings).
    sim = Sim(sim_path, "--fault-oversize", "1500", "--fault-commands", "9100")
    try:
        long_reply = sim.request(b"GP1A2B3C", b"9100:\r\n")
        write("reply_assembly", "sim-9100-four-datagrams", b"\0" + chunks(long_reply))
        write("device_config", "sim-9100-filler", payload_of(long_reply))
    finally:
        sim.close()

    sim = Sim(sim_path, "--fault-status", "1", "--fault-replies", "1")
    try:
        first = sim.request(b"GP1A2B3C", b"9020:\r\n")
        second = sim.request(b"GP1A2B3C", b"9020:\r\n")
        write("reply_assembly", "sim-bad-status-then-good", b"\0" + chunks(first + second))
    finally:
        sim.close()


def main():
    hand_made()
    if len(sys.argv) > 1:
        captured(sys.argv[1])


if __name__ == "__main__":
    main()
