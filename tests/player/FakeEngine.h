#pragma once
// A PlayerEngine that behaves like the mpv one, in mpv's order, with time moved by hand:
// open() -> (queued) ready or failed; play() -> (queued) waiting, then playing; the position
// moves only through run(); a tick at every 5 s mark and on seeks; at the end, paused on the
// last frame and ended. Every call is written to a shared journal.
#include "PlayerEngine.h"
#include "PlayerTimers.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <cmath>
#include <map>
#include <memory>

struct FakeMedia
{
    double duration = 100;
    bool fails = false;  // the address cannot be opened
};

struct FakeJournal
{
    QStringList calls;
    std::map<QString, FakeMedia> media;  // by address; unknown addresses play 100 s
    class FakeEngine *current = nullptr;
    int made = 0;
};

class FakeEngine : public PlayerEngine
{
public:
    explicit FakeEngine(std::shared_ptr<FakeJournal> journal) : m_journal(std::move(journal))
    {
        m_journal->current = this;
        ++m_journal->made;
    }
    ~FakeEngine() override
    {
        m_journal->calls << QStringLiteral("destroy");
        if (m_journal->current == this)
            m_journal->current = nullptr;
    }

    void open(const QUrl &url) override
    {
        m_journal->calls << QStringLiteral("open ") + url.toString();
        m_hasItem = true;
        const auto it = m_journal->media.find(url.toString());
        const FakeMedia media = it == m_journal->media.end() ? FakeMedia{} : it->second;
        later([this, media] {
            if (media.fails) {  // END_FILE with an error
                m_hasItem = false;
                emit failed();
                return;
            }
            m_duration = media.duration;  // FILE_LOADED, paused
            m_position = 0;
            m_loaded = true;
            emit ready(m_duration);
            emit pausedNow();
        });
    }
    void play() override
    {
        m_journal->calls << QStringLiteral("play");
        if (m_paused) {
            m_paused = false;
            emit pausedChanged();
        }
        later([this] {
            if (!m_paused && !m_ended) {  // the core idles until the first frame
                emit waiting();
                emit playing();
            }
        });
    }
    void pause() override
    {
        m_journal->calls << QStringLiteral("pause");
        if (!m_paused) {
            m_paused = true;
            emit pausedChanged();
            emit pausedNow();
        }
    }
    void seek(double s) override
    {
        m_journal->calls << QStringLiteral("seek %1").arg(s);
        m_position = s;
        if (s < m_duration)
            m_ended = false;  // eof-reached turns false: the next end is an end again
        later([this] { emit tick(); });
    }
    double position() const override
    {
        m_journal->calls << QStringLiteral("position %1").arg(m_position);
        return m_position;
    }
    double duration() const override { return m_duration; }
    bool hasItem() const override { return m_hasItem; }
    bool paused() const override { return m_paused; }

    // Plays on for the given seconds (only while playing), with the observations mpv sends.
    void run(double seconds)
    {
        if (m_paused || !m_loaded)
            return;
        const double end = std::min(m_position + seconds, m_duration);
        while (m_position < end) {
            const double next = std::min(end, std::floor(m_position / 5 + 1) * 5);
            m_position = next;
            if (std::fmod(next, 5) == 0)
                emit tick();
        }
        if (m_position >= m_duration && !m_ended) {
            m_ended = true;
            m_paused = true;
            emit pausedChanged();
            emit pausedNow();
            emit ended();
        }
    }
    // Runs out of data while playing, and recovers.
    void stall() { emit waiting(); }
    void recover() { emit playing(); }
    // An error after playback started (END_FILE with an error).
    void breakDown() { emit failed(); }

private:
    void later(std::function<void()> fn)
    {
        QTimer::singleShot(0, this, std::move(fn));
    }

    std::shared_ptr<FakeJournal> m_journal;
    bool m_hasItem = false;
    bool m_loaded = false;
    bool m_ended = false;
    bool m_paused = true;
    double m_position = unknown();
    double m_duration = unknown();
};

// The model's clock and delayed calls, moved by hand.
class FakeTimers : public PlayerTimers
{
public:
    QDateTime now() const override { return m_start.addMSecs(m_ms); }
    Cancel after(int ms, QObject *ctx, std::function<void()> fn) override
    {
        auto cancel = std::make_shared<bool>(false);
        m_pending.push_back({m_ms + ms, m_seq++, QPointer<QObject>(ctx), cancel, std::move(fn)});
        return cancel;
    }
    // Moves time on, running every call that falls due, in order.
    void advance(qint64 ms)
    {
        const qint64 target = m_ms + ms;
        for (;;) {
            auto best = m_pending.end();
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
                if (it->due <= target && (best == m_pending.end() || it->due < best->due
                                          || (it->due == best->due && it->seq < best->seq)))
                    best = it;
            if (best == m_pending.end())
                break;
            Pending p = std::move(*best);
            m_pending.erase(best);
            m_ms = p.due;
            if (p.ctx && !*p.cancel)
                p.fn();
        }
        m_ms = target;
    }
    int pending() const { return int(m_pending.size()); }

private:
    struct Pending
    {
        qint64 due;
        qint64 seq;
        QPointer<QObject> ctx;
        Cancel cancel;
        std::function<void()> fn;
    };
    QDateTime m_start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    qint64 m_ms = 0;
    qint64 m_seq = 0;
    std::vector<Pending> m_pending;
};
