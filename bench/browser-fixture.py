#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes browser history databases as the browsers themselves lay them out, for the benchmarks.

Usage:
  browser-fixture.py firefox PLACES_SQLITE PLACES VISITS BOOKMARKS [DOWNLOAD_EVERY]
  browser-fixture.py chromium PROFILE_FOLDER URLS VISITS BOOKMARKS [DOWNLOAD_EVERY]
  browser-fixture.py home HOME VISITS
Visits are spread over the places; every DOWNLOAD_EVERY-th visit is a download (0: none); the first
BOOKMARKS places are bookmarked. `home` writes a Firefox profile with VISITS visits and three Chromium
profiles (Default, Profile 1, Profile 2) with VISITS / 2 each, under HOME's .mozilla and .config.

The schemas are the browsers' own, every table, column and index, with each browser's page size and
journal mode: schemas/firefox-places.sql and schemas/chromium-history.sql say where each comes from.
"""
import json
import os
import random
import sqlite3
import sys

SCHEMAS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "schemas")


def schema(name):
    with open(os.path.join(SCHEMAS, name)) as f:
        return f.read()


# 2023-11-14 in each browser's clock: Firefox counts microseconds since 1970, Chromium since 1601.
FIREFOX_EPOCH = 1700000000000000
CHROMIUM_EPOCH = 13345000000000000


def words(rng, n):
    return " ".join(rng.choice(("news", "page", "docs", "guide", "shop", "video", "forum", "post", "wiki",
                                "search", "item", "account", "blog", "release", "notes")) for _ in range(n))


def address(rng, i, hosts):
    return "https://www.site%d.example/%s/%d?ref=%x" % (i % hosts, words(rng, 2).replace(" ", "/"), i,
                                                         rng.getrandbits(32))


def guid(rng):
    return "".join(rng.choice("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_")
                   for _ in range(12))


def firefox(path, places, visits, bookmarks, download_every=0):
    rng = random.Random(1)
    hosts = max(1, places // 10)
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    db = sqlite3.connect(path)
    db.executescript(schema("firefox-places.sql"))
    db.execute("BEGIN")
    db.executemany("INSERT INTO moz_origins (id, prefix, host, frecency) VALUES (?, 'https://', ?, 100)",
                   ((h + 1, "www.site%d.example" % h) for h in range(hosts)))
    downloads = set()
    rows = []
    for i in range(visits):
        place = 1 + i % places
        kind = 7 if download_every and i % download_every == 0 else rng.choice((1, 1, 1, 2, 5, 6))
        if kind == 7:
            downloads.add(place)
        rows.append((i + 1, i if i % 3 else 0, place, FIREFOX_EPOCH + i * 1000000, kind, 0, 0, None))
    db.executemany("INSERT INTO moz_historyvisits VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)", rows)
    per_place = visits // places + 1
    db.executemany(
        "INSERT INTO moz_places (id, url, title, rev_host, visit_count, typed, frecency, last_visit_date, guid,"
        " foreign_count, url_hash, origin_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        ((i, address(rng, i, hosts), words(rng, 5), ("elpmaxe.%d" % ((i - 1) % hosts))[::-1] + ".",
          per_place, i % 7 == 0, 100 + i % 900, FIREFOX_EPOCH + i * 1000000, guid(rng), 1 if i <= bookmarks else 0,
          rng.getrandbits(47), 1 + (i - 1) % hosts) for i in range(1, places + 1)))
    # The roots, then the bookmarks in the menu.
    db.executemany("INSERT INTO moz_bookmarks (id, type, parent, position, title, dateAdded, lastModified,"
                   " guid) VALUES (?, 2, ?, ?, ?, 1, 1, ?)",
                   [(1, 0, 0, "", "root________"), (2, 1, 0, "menu", "menu________"),
                    (3, 1, 1, "toolbar", "toolbar_____"), (4, 1, 2, "tags", "tags________"),
                    (5, 1, 3, "unfiled", "unfiled_____"), (6, 1, 4, "mobile", "mobile______")])
    db.executemany("INSERT INTO moz_bookmarks (type, fk, parent, position, title, dateAdded, lastModified, guid)"
                   " VALUES (1, ?, 2, ?, ?, ?, ?, ?)",
                   ((i, i - 1, words(rng, 3), FIREFOX_EPOCH, FIREFOX_EPOCH, guid(rng))
                    for i in range(1, bookmarks + 1)))
    db.executemany("INSERT INTO moz_anno_attributes (id, name) VALUES (?, ?)",
                   [(1, "downloads/destinationFileURI"), (2, "downloads/metaData")])
    db.executemany("INSERT INTO moz_annos (place_id, anno_attribute_id, content, dateAdded, lastModified)"
                   " VALUES (?, ?, ?, 1, 1)",
                   ((p, a, "file:///home/user/Downloads/file%d.zip" % p if a == 1 else '{"state":1}')
                    for p in sorted(downloads) for a in (1, 2)))
    db.executemany("INSERT INTO moz_inputhistory VALUES (?, ?, 1)",
                   ((p, words(rng, 1)[:3] + str(p)) for p in range(1, places + 1, 50)))
    db.executemany("INSERT INTO moz_places_metadata (place_id, referrer_place_id, created_at, updated_at,"
                   " total_view_time) VALUES (?, ?, ?, ?, 1000)",
                   ((p, p + 1 if p < places else None, FIREFOX_EPOCH + p, FIREFOX_EPOCH + p)
                    for p in range(1, places + 1, 5)))
    db.executemany("INSERT INTO moz_places_extra VALUES (?, '{}')", ((p,) for p in range(1, places + 1, 97)))
    db.executemany("INSERT INTO moz_historyvisits_extra VALUES (?, '{}')", ((v,) for v in range(1, visits + 1, 97)))
    db.executemany("INSERT INTO moz_meta VALUES (?, ?)", [("sync/history/syncId", "x"), ("origin_frecency_count", 1)])
    db.commit()
    db.close()


def chromium(profile, urls, visits, bookmarks, download_every=0):
    rng = random.Random(2)
    hosts = max(1, urls // 10)
    os.makedirs(profile, exist_ok=True)
    with open(os.path.join(profile, "Preferences"), "w") as f:
        f.write('{"profile": {"name": "bench"}}')
    path = os.path.join(profile, "History")
    db = sqlite3.connect(path)
    db.executescript(schema("chromium-history.sql"))
    db.execute("BEGIN")
    addresses = [address(rng, i, hosts) for i in range(1, urls + 1)]
    per_url = visits // urls + 1
    db.executemany("INSERT INTO urls (id, url, title, visit_count, typed_count, last_visit_time)"
                   " VALUES (?, ?, ?, ?, ?, ?)",
                   ((i, addresses[i - 1], words(rng, 5), per_url, i % 7 == 0, CHROMIUM_EPOCH + i * 1000000)
                    for i in range(1, urls + 1)))
    db.executemany("INSERT INTO visits (id, url, visit_time, from_visit, transition, segment_id, visit_duration,"
                   " visited_link_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                   ((i, 1 + i % urls, CHROMIUM_EPOCH + i * 1000000, i - 1 if i % 3 else 0,
                     rng.choice((805306368, 805306376, 838860801)), 1 + i % urls // 2, 5000000, 1 + i % urls)
                    for i in range(1, visits + 1)))
    db.executemany("INSERT INTO visit_source VALUES (?, 1)", ((i,) for i in range(1, visits + 1, 20)))
    db.executemany("INSERT INTO context_annotations (visit_id, context_annotation_flags,"
                   " total_foreground_duration) VALUES (?, 0, 5000000)", ((i,) for i in range(1, visits + 1)))
    db.executemany("INSERT INTO content_annotations (visit_id, visibility_score, annotation_flags, page_language)"
                   " VALUES (?, 1.0, 0, 'en')", ((i,) for i in range(1, visits + 1, 2)))
    db.executemany("INSERT INTO clusters (cluster_id, should_show_on_prominent_ui_surfaces, label, raw_label,"
                   " triggerability_calculated, originator_cache_guid, originator_cluster_id)"
                   " VALUES (?, 1, ?, ?, 1, '', 0)", ((c, "c%d" % c, "c%d" % c) for c in range(1, visits // 100 + 2)))
    db.executemany("INSERT INTO clusters_and_visits (cluster_id, visit_id, url_for_deduping, normalized_url,"
                   " url_for_display) VALUES (?, ?, '', '', '')",
                   ((1 + i // 100, i) for i in range(1, visits + 1, 4)))
    db.executemany("INSERT INTO keyword_search_terms VALUES (2, ?, ?, ?)",
                   ((i, "term %d" % i, "term %d" % i) for i in range(1, urls + 1, 20)))
    db.executemany("INSERT INTO segments VALUES (?, ?, ?)",
                   ((s, "http://www.site%d.example/" % s, 2 * s) for s in range(1, urls // 2 + 1)))
    db.executemany("INSERT INTO segment_usage (segment_id, time_slot, visit_count) VALUES (?, ?, 2)",
                   ((s, CHROMIUM_EPOCH + d * 86400000000) for s in range(1, urls // 2 + 1) for d in range(2)))
    db.executemany("INSERT INTO visited_links (link_url_id, top_level_url, frame_url, visit_count)"
                   " VALUES (?, ?, ?, 1)", ((i, addresses[i - 1], addresses[i - 1]) for i in range(1, urls + 1)))
    downloads = range(1, visits // download_every + 1) if download_every else range(0)
    db.executemany("INSERT INTO downloads VALUES (?, ?, ?, ?, ?, 1000, 1000, 1, 0, 0, x'', ?, 0, 0, 0, '', ?, '',"
                   " '', '', 'GET', '', '', '', '', '', 'application/zip', 'application/zip')",
                   ((d, guid(rng), "/home/user/Downloads/f%d.zip" % d, "/home/user/Downloads/f%d.zip" % d,
                     CHROMIUM_EPOCH + d, CHROMIUM_EPOCH + d, addresses[d % urls]) for d in downloads))
    db.executemany("INSERT INTO downloads_url_chains VALUES (?, ?, ?)",
                   ((d, c, addresses[(d + c) % urls]) for d in downloads for c in range(2)))
    db.commit()
    db.close()

    def folder(name, children):
        return {"children": children, "date_added": "13345000000000000", "guid": guid(rng), "id": "1",
                "name": name, "type": "folder"}
    marks = [{"date_added": "13345000000000000", "guid": guid(rng), "id": str(10 + i), "name": "b%d" % i,
              "type": "url", "url": addresses[i]} for i in range(min(bookmarks, urls))]
    with open(os.path.join(profile, "Bookmarks"), "w") as f:
        json.dump({"checksum": "0", "version": 1,
                   "roots": {"bookmark_bar": folder("Bookmarks bar", marks[: len(marks) // 2]),
                             "other": folder("Other bookmarks", [folder("Saved", marks[len(marks) // 2:])]),
                             "synced": folder("Mobile bookmarks", [])}}, f)


def home(root, visits):
    profile = os.path.join(root, ".mozilla", "firefox", "bench.default-release")
    os.makedirs(profile, exist_ok=True)
    with open(os.path.join(profile, "prefs.js"), "w") as f:
        f.write('user_pref("browser.startup.page", 1);\n')
    firefox(os.path.join(profile, "places.sqlite"), visits * 3 // 10, visits, visits // 200, 100)
    for name in ("Default", "Profile 1", "Profile 2"):
        chromium(os.path.join(root, ".config", "chromium", name), visits * 3 // 20, visits // 2, visits // 400, 100)


if __name__ == "__main__":
    if len(sys.argv) >= 4 and sys.argv[1] == "home":
        home(sys.argv[2], int(sys.argv[3]))
    elif len(sys.argv) >= 6 and sys.argv[1] in ("firefox", "chromium"):
        (firefox if sys.argv[1] == "firefox" else chromium)(sys.argv[2], *map(int, sys.argv[3:7]))
    else:
        sys.exit(__doc__)
