-- SPDX-License-Identifier: GPL-3.0-or-later
-- Cookies as Chromium creates it (schema version 23 and later): net/extras/sqlite/
-- sqlite_persistent_cookie_store.cc of Chromium's public source. host_key is the cookie's domain, with a
-- leading dot for a domain cookie; the *_utc times are microseconds since 1601-01-01. 4 KiB pages, a
-- rollback journal.
PRAGMA page_size = 4096;
CREATE TABLE meta (key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);
CREATE TABLE cookies (creation_utc INTEGER NOT NULL, host_key TEXT NOT NULL, top_frame_site_key TEXT NOT NULL,
  name TEXT NOT NULL, value TEXT NOT NULL, encrypted_value BLOB NOT NULL, path TEXT NOT NULL,
  expires_utc INTEGER NOT NULL, is_secure INTEGER NOT NULL, is_httponly INTEGER NOT NULL,
  last_access_utc INTEGER NOT NULL, has_expires INTEGER NOT NULL, is_persistent INTEGER NOT NULL,
  priority INTEGER NOT NULL, samesite INTEGER NOT NULL, source_scheme INTEGER NOT NULL,
  source_port INTEGER NOT NULL, last_update_utc INTEGER NOT NULL, source_type INTEGER NOT NULL,
  has_cross_site_ancestor INTEGER NOT NULL);
CREATE UNIQUE INDEX cookies_unique_index ON cookies (host_key, top_frame_site_key, has_cross_site_ancestor,
  name, path, source_scheme, source_port);
INSERT INTO meta VALUES ('version', '23'), ('last_compatible_version', '23');
