#!/usr/bin/env python3
"""Writes catalog.json, the stand-in service's catalogue, users and home layout.

Deterministic: the same script always writes the same file. Standard library only.
Run: python3 standin/data/generate.py  (writes next to this script)
"""
import hashlib
import json
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
rng = random.Random(20240611)

ADJ = ["Silent", "Crimson", "Hollow", "Last", "Broken", "Golden", "Northern", "Midnight",
       "Glass", "Iron", "Distant", "Burning", "Quiet", "Wild", "Paper", "Electric",
       "Frozen", "Hidden", "Velvet", "Lonely", "Bright", "Savage", "Little", "Endless"]
NOUN = ["Harbor", "Orchard", "Signal", "Frontier", "Kingdom", "Letters", "Machine", "River",
        "Summer", "Witness", "Garden", "Empire", "Voyage", "Archive", "Lantern", "Carnival",
        "Tide", "Protocol", "Meridian", "Requiem", "Parade", "Circuit", "Horizon", "Ashes"]
FIRST = ["Ada", "Bruno", "Celine", "Dario", "Elif", "Farid", "Greta", "Hugo", "Ines", "Jonas",
         "Kaia", "Luca", "Mira", "Nils", "Olga", "Pavel", "Quinn", "Rosa", "Sami", "Tove",
         "Umar", "Vera", "Wim", "Xenia", "Yann", "Zora"]
LAST = ["Albescu", "Brandt", "Castell", "Duval", "Eriksen", "Farrow", "Gallo", "Haddad",
        "Ivanova", "Jansen", "Kowal", "Lindqvist", "Moreau", "Novak", "Okafor", "Petit",
        "Quist", "Rinaldi", "Sato", "Tamm", "Ueda", "Varga", "Weiss", "Yilmaz"]
MOVIE_GENRES = ["Action", "Adventure", "Comedy", "Crime", "Documentary", "Drama", "Fantasy",
                "Horror", "Mystery", "Romance", "Science Fiction", "Thriller", "Animation"]
SERIES_GENRES = ["Drama", "Comedy", "Crime", "Mystery", "Science Fiction", "Documentary",
                 "Fantasy", "Thriller", "Animation"]
LANGS = ["English", "English", "English", "French", "German", "Spanish", "Japanese", "Korean",
         "Italian", "Swedish"]
ROLES = ["The Captain", "Mother", "The Stranger", "Detective", "The Kid", "Old Friend",
         "Narrator", "The Doctor", "Sister", "The Pilot", "Mayor", "The Thief"]
REVIEWERS = ["popcorn_pia", "late_show", "Marcus R.", "reeltalk", "Ana", "filmnerd88",
             "quietviewer", "J. Okoro"]
REVIEW_LINES = ["Gorgeous to look at and surprisingly moving.",
                "The second half drags, but the ending lands.",
                "One of the best things I have watched this year.",
                "Great cast, thin script.",
                "I laughed, I cried, I rewatched it the next day.",
                "Not for everyone — but it was for me.",
                "Slow burn that pays off in the last act."]
TRAILER_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"

MOVIES, SERIES = 84, 46
PEOPLE = 90


def trailer_key():
    return "".join(rng.choice(TRAILER_CHARS) for _ in range(11))


def sentence(name, kind):
    subject = rng.choice(["a retired pilot", "an estranged sister", "a young archivist",
                          "a small-town detective", "a crew of misfits", "an exiled prince",
                          "a night-shift nurse", "a failing magician"])
    verb = rng.choice(["uncovers", "chases", "inherits", "must outrun", "tries to forget",
                       "falls for", "rebuilds", "stumbles onto"])
    obj = rng.choice(["a secret older than the town itself", "the one job that went wrong",
                      "a map that should not exist", "a rival from the past",
                      "a message from the future", "a family fortune built on lies"])
    tail = " Season after season, nothing stays buried." if kind == "series" else ""
    return f"In {name}, {subject} {verb} {obj}.{tail}"


people = []
used = set()
while len(people) < PEOPLE:
    n = f"{rng.choice(FIRST)} {rng.choice(LAST)}"
    if n not in used:
        used.add(n)
        people.append({"id": len(people) + 1, "name": n})

titles = []
names = set()
next_episode_id = 5001
for i in range(MOVIES + SERIES):
    tid = i + 1
    kind = "movie" if i < MOVIES else "series"
    while True:
        name = f"The {rng.choice(ADJ)} {rng.choice(NOUN)}" if rng.random() < 0.4 \
            else f"{rng.choice(ADJ)} {rng.choice(NOUN)}"
        if name not in names:
            names.add(name)
            break
    pool = MOVIE_GENRES if kind == "movie" else SERIES_GENRES
    genres = rng.sample(pool, rng.choice([1, 2, 2, 3]))
    year = rng.randint(1979, 2025)
    rating = None if tid % 9 == 4 else round(rng.uniform(4.5, 9.4), 1)
    if tid in (3, 17):
        rating = 8.0  # whole ratings print without ".0"
    cast = [{"person": p, "role": rng.choice(ROLES)}
            for p in rng.sample(range(1, PEOPLE + 1), rng.randint(3, 9))]
    crew_jobs = ["Director"] if kind == "movie" else ["Creator"]
    if tid % 6 == 0:
        crew_jobs.append(crew_jobs[0])  # two directors / creators
    crew_jobs += ["Writer", "Producer", "Composer"]
    crew = [{"person": rng.randint(1, PEOPLE), "job": j} for j in crew_jobs]
    t = {
        "id": tid,
        "title": name,
        "type": kind,
        "description": sentence(name, kind),
        "genres": genres,
        "year": year,
        "rating": rating,
        "rating_count": 0 if rating is None else rng.randint(12, 48000),
        "is_new": year >= 2024 or tid % 17 == 0,
        "language": rng.choice(LANGS),
        "added": rng.randint(1, 100000),
        "popularity": rng.randint(1, 100000),
        "trailer": "" if tid % 13 == 5 else trailer_key(),
        "trailer_pending": tid % 10 == 7,
        "people_pending": tid % 11 == 8,
        "cast": cast,
        "crew": crew,
        "reviews": [{"name": rng.choice(REVIEWERS),
                     "rating": rng.choice([6, 7, 7.5, 8, 8.5, 9, 10, "9"]),
                     "body": rng.choice(REVIEW_LINES)}
                    for _ in range(rng.choice([0, 1, 2, 3, 4]))],
        "likes": {"up": rng.randint(0, 400), "down": rng.randint(0, 120)} if tid % 8 else
                 {"up": 0, "down": 0},
    }
    # Sources in the order the player tries them.
    if tid % 29 == 0:
        t["sources"] = []  # nothing published yet
    elif tid % 5 == 0:
        t["sources"] = [{"kind": "embed", "label": "Web player"}]
    elif tid % 7 == 0:
        t["sources"] = [{"kind": "stream", "url": "http://localhost:9/plain.mp4", "label": "Legacy"},
                        {"kind": "embed", "label": "Web player"}]
    else:
        t["sources"] = [{"kind": "stream", "file": "feature.mp4" if kind == "movie" else "episode.mp4",
                         "label": "HD"},
                        {"kind": "embed", "label": "Web player"}]
    if kind == "movie":
        minutes = rng.randint(78, 172)
        t["runtime"] = f"{minutes // 60}h {minutes % 60}m"
        t["duration_seconds"] = minutes * 60
    else:
        seasons = []
        count = 0 if tid == MOVIES + SERIES else rng.randint(1, 4)  # the last series has none yet
        for s in range(1, count + 1):
            eps = []
            for e in range(1, rng.randint(4, 10) + 1):
                eps.append({"id": next_episode_id, "episode": e,
                            "name": "" if (tid + e) % 23 == 0 else f"{rng.choice(ADJ)} {rng.choice(NOUN)}",
                            "duration_seconds": rng.randint(22, 58) * 60})
                next_episode_id += 1
            seasons.append({"season": s, "episodes": eps})
        t["seasons"] = seasons
        t["runtime"] = f"{rng.choice([25, 30, 45, 50, 55])}m"
        t["new_episodes"] = rng.choice([0, 0, 0, 2, 3]) if count else 0
    titles.append(t)

for t in titles:
    same = [o["id"] for o in titles if o["id"] != t["id"] and o["type"] == t["type"]
            and set(o["genres"]) & set(t["genres"])]
    rng.shuffle(same)
    t["similar"] = same[:12]

movies = [t for t in titles if t["type"] == "movie"]
series = [t for t in titles if t["type"] == "series"]
by_pop = sorted(titles, key=lambda t: -t["popularity"])
by_added = sorted(movies, key=lambda t: -t["added"])
home = {
    "featured": [t["id"] for t in by_pop[:6]],
    "fotd": by_pop[6]["id"] if by_pop[6]["type"] == "movie" else movies[0]["id"],
    "picks": [t["id"] for t in rng.sample(titles, 12)],
    "trending": [t["id"] for t in by_pop[6:18]],
    "latest_movies": [t["id"] for t in by_added[:14]],
    "recommended_movies": [t["id"] for t in rng.sample(movies, 14)],
    "recommended_shows": [t["id"] for t in rng.sample(series, 12)],
    "series": [t["id"] for t in sorted(series, key=lambda t: -t["added"])[:14]],
}


def password_hash(password, salt_hex, iterations):
    return hashlib.pbkdf2_hmac("sha256", password.encode(), bytes.fromhex(salt_hex), iterations).hex()


# The demo account's password is written in README.md; only its hash is stored.
DEMO_SALT = "5b1f0c9e2a7d4e8f91c3a6b0d2e4f708"
ITER = 120000
first_series = series[0]
ep = first_series["seasons"][0]["episodes"]
users = [{
    "id": 1,
    "name": "Demo Viewer",
    "email": "demo@brinvale.test",
    "salt": DEMO_SALT,
    "iterations": ITER,
    "hash": password_hash("brinvale-demo", DEMO_SALT, ITER),
    "watchlist": [by_pop[1]["id"], movies[4]["id"], series[2]["id"]],
    "likes": [by_pop[1]["id"]],
    # Most recent first.
    "history": [
        {"id": movies[2]["id"], "episode_id": 0, "position_seconds": 1260,
         "duration_seconds": movies[2]["duration_seconds"]},
        {"id": first_series["id"], "episode_id": ep[1]["id"], "position_seconds": 600,
         "duration_seconds": ep[1]["duration_seconds"]},
        {"id": first_series["id"], "episode_id": ep[0]["id"], "position_seconds": ep[0]["duration_seconds"],
         "duration_seconds": ep[0]["duration_seconds"]},
        {"id": movies[7]["id"], "episode_id": 0, "position_seconds": movies[7]["duration_seconds"],
         "duration_seconds": movies[7]["duration_seconds"]},
        {"id": movies[9]["id"], "episode_id": 0, "position_seconds": 300,
         "duration_seconds": movies[9]["duration_seconds"], "hidden": True},
        # Entries at both sides of the 30 s end margin, a later episode of a series already
        # listed (in progress and finished), one without a duration and a hidden finished one.
        {"id": movies[11]["id"], "episode_id": 0, "position_seconds": movies[11]["duration_seconds"] - 30,
         "duration_seconds": movies[11]["duration_seconds"]},
        {"id": movies[12]["id"], "episode_id": 0, "position_seconds": movies[12]["duration_seconds"] - 31,
         "duration_seconds": movies[12]["duration_seconds"]},
        {"id": first_series["id"], "episode_id": ep[2]["id"], "position_seconds": 120,
         "duration_seconds": ep[2]["duration_seconds"]},
        {"id": first_series["id"], "episode_id": ep[3]["id"], "position_seconds": ep[3]["duration_seconds"],
         "duration_seconds": ep[3]["duration_seconds"]},
        {"id": movies[13]["id"], "episode_id": 0, "position_seconds": 500, "duration_seconds": 0},
        {"id": movies[14]["id"], "episode_id": 0, "position_seconds": movies[14]["duration_seconds"] - 10,
         "duration_seconds": movies[14]["duration_seconds"], "hidden": True},
    ],
}]

# The archive: plain movies that make the catalogue long enough to page through (1,000
# titles in all). Appended after everything above is drawn, from a generator of their own, so
# the titles, home rows and users above stay as they were; they sort after every title above
# by date added, popularity and rating, so no home row or first page changes.
ARCHIVE = 1000 - len(titles)
arng = random.Random(20240612)
for n in range(ARCHIVE):
    tid = len(titles) + 1
    name = f"{arng.choice(ADJ)} {arng.choice(NOUN)} {arng.choice(['Redux', 'Returns', 'Reel', 'Files', 'Notes', 'Tapes'])} {n + 1}"
    minutes = arng.randint(78, 150)
    titles.append({
        "id": tid,
        "title": name,
        "type": "movie",
        "description": f"From the archive: {name}.",
        "genres": arng.sample(MOVIE_GENRES, arng.choice([1, 2])),
        "year": arng.randint(1979, 2025),
        "rating": round(arng.uniform(1.0, 4.4), 1),
        "rating_count": arng.randint(1, 400),
        "is_new": False,
        "language": arng.choice(LANGS),
        "added": 0,
        "popularity": 0,
        "trailer": "",
        "trailer_pending": False,
        "people_pending": False,
        "cast": [{"person": p, "role": arng.choice(ROLES)} for p in arng.sample(range(1, PEOPLE + 1), 2)],
        "crew": [{"person": arng.randint(1, PEOPLE), "job": "Director"}],
        "reviews": [],
        "likes": {"up": 0, "down": 0},
        "sources": [{"kind": "embed", "label": "Web player"}],
        "runtime": f"{minutes // 60}h {minutes % 60}m",
        "duration_seconds": minutes * 60,
        "similar": [],
    })

doc = {"registration": True, "page_size": 24, "people": people, "titles": titles,
       "home": home, "users": users}
with open(os.path.join(HERE, "catalog.json"), "w", encoding="utf-8") as f:
    json.dump(doc, f, ensure_ascii=False, indent=1)
    f.write("\n")
print(f"wrote {len(titles)} titles, {len(people)} people, {next_episode_id - 5001} episodes")
