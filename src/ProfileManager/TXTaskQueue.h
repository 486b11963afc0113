#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Somewhere to run work later, in the order it was queued.
class TXTaskQueue
{
public:
    using Task = std::function<void()>;
    virtual ~TXTaskQueue();
    virtual void async(Task task) = 0;
};

// A serial queue with a thread of its own. Destroying it lets the running task end, drops the
// tasks still waiting and joins the thread.
class TXSerialQueue : public TXTaskQueue
{
public:
    explicit TXSerialQueue(QString label);
    ~TXSerialQueue() override;

    void async(Task task) override;
    const QString &label() const { return m_label; }

private:
    void run();

    QString m_label;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::deque<Task> m_tasks;
    bool m_stopping = false;
    std::thread m_thread;  // started by the first task
};
