#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a Firefox places.sqlite for the benchmarks.

Usage: places-fixture.py PATH PLACES VISITS BOOKMARKS [DOWNLOAD_EVERY]
Visits are spread over the places; every DOWNLOAD_EVERY-th visit is a download (0: none); the first
BOOKMARKS places are bookmarked.
"""
import sqlite3
import sys

path, places, visits, bookmarks = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
download_every = int(sys.argv[5]) if len(sys.argv) > 5 else 0
db = sqlite3.connect(path)
db.executescript("""
CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, rev_host LONGVARCHAR,
  visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL, typed INTEGER DEFAULT 0 NOT NULL,
  frecency INTEGER DEFAULT -1 NOT NULL, last_visit_date INTEGER, guid TEXT, foreign_count INTEGER DEFAULT 0 NOT NULL,
  url_hash INTEGER DEFAULT 0 NOT NULL, origin_id INTEGER, recalc_frecency INTEGER NOT NULL DEFAULT 0);
CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER, visit_date INTEGER,
  visit_type INTEGER, session INTEGER);
CREATE INDEX moz_historyvisits_placedateindex ON moz_historyvisits (place_id, visit_date);
CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL, parent INTEGER,
  title LONGVARCHAR);
CREATE TABLE moz_anno_attributes (id INTEGER PRIMARY KEY, name VARCHAR(32) UNIQUE NOT NULL);
CREATE TABLE moz_annos (id INTEGER PRIMARY KEY, place_id INTEGER NOT NULL, anno_attribute_id INTEGER,
  content LONGVARCHAR);
CREATE TABLE moz_inputhistory (place_id INTEGER NOT NULL, input LONGVARCHAR NOT NULL, use_count INTEGER,
  PRIMARY KEY (place_id, input));
CREATE TABLE moz_origins (id INTEGER PRIMARY KEY, prefix TEXT NOT NULL, host TEXT NOT NULL);
""")
db.executemany("INSERT INTO moz_places (id, url, visit_count, last_visit_date) VALUES (?, ?, 4, 1)",
               ((i, "https://site%d.example/page" % i) for i in range(1, places + 1)))
db.executemany("INSERT INTO moz_historyvisits (place_id, visit_date, visit_type) VALUES (?, ?, ?)",
               ((1 + i % places, 1700000000000000 + i, 7 if download_every and i % download_every == 0 else 1)
                for i in range(visits)))
db.executemany("INSERT INTO moz_bookmarks (type, fk, parent) VALUES (1, ?, 3)", ((i,) for i in range(1, bookmarks + 1)))
db.commit()
