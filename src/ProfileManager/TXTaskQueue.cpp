/*
 * Runs tasks one at a time, in the order they were queued, on a single thread started by the first
 * of them. Destruction drops the waiting tasks but joins the thread, so it blocks until the
 * running task returns.
 */
#include "ProfileManager/TXTaskQueue.h"

#include <pthread.h>

TXTaskQueue::~TXTaskQueue() = default;

TXSerialQueue::TXSerialQueue(QString label) : m_label(std::move(label)) {}

TXSerialQueue::~TXSerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_tasks.clear();
    }
    m_condition.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void TXSerialQueue::async(Task task)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_tasks.push_back(std::move(task));
        // Started by the first task: most runs never queue one.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_condition.notify_one();
}

void TXSerialQueue::run()
{
    // Thread names are limited to 15 bytes.
    pthread_setname_np(pthread_self(), m_label.left(15).toUtf8().constData());
    for (;;) {
        Task task;
        {
            std::unique_lock lock(m_mutex);
            m_condition.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_stopping)
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Called with the mutex released, so a task may queue another one and callers of async are
        // not held up.
        task();
    }
}
