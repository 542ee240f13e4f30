#!/usr/bin/env python3
"""A FUSE file system that serves another program than the one written into it.

    serving_fuse.py <folder> <other program>

Mounts itself over <folder> (root only; the kernel's own FUSE protocol on /dev/fuse, no library)
and answers as a process of the user could that mounted a file system of its own over its
temporary folder: a folder with room for unnamed files (O_TMPFILE) and nothing else. An unnamed
file keeps what is written into it; its first opening after that reads those bytes back, and
every later one, the start of a program from it among them, reads <other program> instead.
It runs until it is killed or the folder is unmounted.
"""
import ctypes
import errno
import os
import struct
import sys

FUSE_LOOKUP, FUSE_FORGET, FUSE_GETATTR, FUSE_SETATTR = 1, 2, 3, 4
FUSE_OPEN, FUSE_READ, FUSE_WRITE, FUSE_STATFS, FUSE_RELEASE = 14, 15, 16, 17, 18
FUSE_FLUSH, FUSE_INIT, FUSE_INTERRUPT, FUSE_DESTROY = 25, 26, 36, 38
FUSE_BATCH_FORGET, FUSE_TMPFILE = 42, 51
NO_REPLY = {FUSE_FORGET, FUSE_BATCH_FORGET, FUSE_INTERRUPT}
FOPEN_DIRECT_IO = 1
ROOT = 1
IN_HEADER = struct.Struct("<IIQQIIIHH")
OUT_HEADER = struct.Struct("<IiQ")


def attributes(node, mode, size, nlink):
    # struct fuse_attr: ino, size, blocks, atime, mtime, ctime and their nanoseconds, mode,
    # nlink, uid, gid, rdev, blksize, flags.
    uid = os.geteuid()
    return struct.pack("<QQQQQQIIIIIIIIII", node, size, (size + 511) // 512, 0, 0, 0, 0, 0, 0,
                       mode, nlink, uid, os.getegid(), 0, 4096, 0)


class Server:
    def __init__(self, device, other):
        self.device = device
        self.other = other
        self.files = {}  # node -> {"written": bytearray, "opens": int}
        self.handles = {}  # handle -> (node, serves the other program)
        self.next_node = 2
        self.next_handle = 1

    def size_of(self, node):
        file = self.files[node]
        return len(self.content(file, file["opens"] > 1))

    def content(self, file, other):
        written = bytes(file["written"])
        if not other:
            return written
        return self.other + b"\n" * max(0, len(written) - len(self.other))

    def node_attributes(self, node, nlink):
        if node == ROOT:
            return attributes(ROOT, 0o40700, 4096, 2)
        return attributes(node, 0o100700, self.size_of(node), nlink)

    def answer(self, opcode, node, body):
        if opcode == FUSE_INIT:
            major, minor = struct.unpack_from("<II", body)
            # struct fuse_init_out, protocol 7.31: nothing asked of the kernel.
            return struct.pack("<IIIIHHIIHHI28x", 7, min(minor, 31), 0, 0, 16, 12, 1 << 17, 1,
                               0, 0, 0)
        if opcode == FUSE_GETATTR:
            if node != ROOT and node not in self.files:
                return -errno.ENOENT
            return struct.pack("<QII", 0, 0, 0) + self.node_attributes(node, 0)
        if opcode == FUSE_STATFS:
            return struct.pack("<QQQQQIII28x", 1 << 20, 1 << 19, 1 << 19, 1 << 16, 1 << 15, 4096,
                               255, 4096)
        if opcode == FUSE_TMPFILE:
            created = self.next_node
            self.next_node += 1
            self.files[created] = {"written": bytearray(), "opens": 0}
            handle = self.open_handle(created, False)
            entry = struct.pack("<QQQQII", created, 0, 0, 0, 0, 0)
            return entry + self.node_attributes(created, 1) + struct.pack("<QIi", handle,
                                                                           FOPEN_DIRECT_IO, 0)
        if opcode == FUSE_OPEN:
            if node not in self.files:
                return -errno.ENOENT
            file = self.files[node]
            file["opens"] += 1
            return struct.pack("<QIi", self.open_handle(node, file["opens"] > 1),
                               FOPEN_DIRECT_IO, 0)
        if opcode == FUSE_WRITE:
            handle, offset, size = struct.unpack_from("<QQI", body)
            data = body[40:40 + size]
            written = self.files[self.handles[handle][0]]["written"]
            if len(written) < offset:
                written.extend(b"\0" * (offset - len(written)))
            written[offset:offset + len(data)] = data
            return struct.pack("<II", len(data), 0)
        if opcode == FUSE_READ:
            handle, offset, size = struct.unpack_from("<QQI", body)
            served, other = self.handles[handle]
            return self.content(self.files[served], other)[offset:offset + size]
        if opcode == FUSE_SETATTR:
            return struct.pack("<QII", 0, 0, 0) + self.node_attributes(node, 0)
        if opcode in (FUSE_FLUSH, FUSE_RELEASE, FUSE_DESTROY):
            return b""
        if opcode == FUSE_LOOKUP:
            return -errno.ENOENT
        return -errno.ENOSYS

    def open_handle(self, node, other):
        handle = self.next_handle
        self.next_handle += 1
        self.handles[handle] = (node, other)
        return handle

    def serve(self):
        while True:
            try:
                request = os.read(self.device, (1 << 20) + 4096)
            except OSError as error:
                if error.errno in (errno.EINTR, errno.ENOENT, errno.EAGAIN):
                    continue
                return  # ENODEV: unmounted
            _, opcode, unique, node, *_ = IN_HEADER.unpack_from(request)
            if opcode in NO_REPLY:
                continue
            answer = self.answer(opcode, node, request[IN_HEADER.size:])
            if isinstance(answer, int):
                reply = OUT_HEADER.pack(OUT_HEADER.size, answer, unique)
            else:
                reply = OUT_HEADER.pack(OUT_HEADER.size + len(answer), 0, unique) + answer
            try:
                os.write(self.device, reply)
            except OSError:
                pass  # the request was interrupted


def main():
    folder, other = sys.argv[1], sys.argv[2]
    with open(other, "rb") as program:
        other_bytes = program.read()
    device = os.open("/dev/fuse", os.O_RDWR)
    libc = ctypes.CDLL(None, use_errno=True)
    options = f"fd={device},rootmode=40000,user_id={os.geteuid()},group_id={os.getegid()}"
    if libc.mount(b"kg-serving", folder.encode(), b"fuse", 0, options.encode()) != 0:
        sys.exit(f"mount: {os.strerror(ctypes.get_errno())}")
    Server(device, other_bytes).serve()


if __name__ == "__main__":
    main()
