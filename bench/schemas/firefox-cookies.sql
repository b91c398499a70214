-- SPDX-License-Identifier: GPL-3.0-or-later
-- cookies.sqlite as Firefox creates it (schema version 14 and later): netwerk/cookie/CookiePersistentStorage.cpp
-- of Firefox's public source. host is the cookie's domain, with a leading dot for a domain cookie;
-- lastAccessed and creationTime are microseconds since the epoch. 32 KiB pages, write-ahead log.
PRAGMA page_size = 32768;
PRAGMA journal_mode = WAL;
CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, originAttributes TEXT NOT NULL DEFAULT '', name TEXT,
  value TEXT, host TEXT, path TEXT, expiry INTEGER, lastAccessed INTEGER, creationTime INTEGER,
  isSecure INTEGER, isHttpOnly INTEGER, inBrowserElement INTEGER DEFAULT 0, sameSite INTEGER DEFAULT 0,
  rawSameSite INTEGER DEFAULT 0, schemeMap INTEGER DEFAULT 0, isPartitionedAttributeSet INTEGER DEFAULT 0,
  CONSTRAINT moz_uniqueid UNIQUE (name, host, path, originAttributes));
