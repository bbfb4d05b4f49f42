// The one driver of every HTTP transfer: libcurl's global set-up, the process's only multi handle, and the
// easy handles registered with it. It rides the per-frame update list while at least one transfer is
// registered, so CClientSocket::update(dt) polls it; while none is, it costs nothing.
//
// libcurl forbids adding, removing or cleaning up handles inside its callbacks, and all transfer
// callbacks (and the script code they call) run inside Poll's curl_multi_perform. So while that call
// runs, a new handle only waits to be added and a released handle only waits to be removed and cleaned
// up; both happen once curl_multi_perform has returned, before the done messages are read. A released
// handle belongs to the manager: its transfer has ended and its done message reports nothing.
#pragma once

#include <curl/curl.h>

#include <map>
#include <memory>
#include <vector>

#include "Classes/Common/net/UpdateList.h"

class CHttpClient;

// One easy handle with what it refers to while libcurl may still use it: the request header list and
// the request body. The callbacks of the handle are given this record; its client is null once the
// transfer has ended, and a callback then stops libcurl.
struct HttpEasyHandle {
    HttpEasyHandle() = default;
    ~HttpEasyHandle();
    HttpEasyHandle(const HttpEasyHandle&) = delete;
    HttpEasyHandle& operator=(const HttpEasyHandle&) = delete;

    CURL* curl = nullptr;
    CHttpClient* client = nullptr;
    curl_slist* headerList = nullptr;
    std::shared_ptr<const std::vector<char>> body;
    bool added = false;  // known to the multi handle
};

class CHttpManager : public UpdateTarget {
public:
    static CHttpManager* getInstance();

    // Registers a new transfer's handle; it runs from the next poll on. False when libcurl refuses it
    // (the handle is then cleaned up here).
    bool AddClient(std::unique_ptr<HttpEasyHandle> handle);
    // Ends the transfer of the handle: it is unregistered, removed from the multi handle and cleaned up,
    // now or, inside curl_multi_perform, once that returns. Unknown handles are ignored.
    void RemoveClient(HttpEasyHandle* handle);

    // Runs libcurl, then hands every finished transfer back to its client (CHttpClient::OnTransferDone).
    void Poll(float dt) override;

    // Registered handles (those of ended transfers still waiting for clean-up included).
    size_t HandleCount() const { return m_clients.size(); }
    // True while transfers are registered: the manager is then on the update list.
    bool IsActive() const { return m_active; }

private:
    CHttpManager();
    ~CHttpManager() override;

    // After curl_multi_perform: cleans up released handles and adds the waiting ones.
    void SettleHandles();
    void UpdateActivity();

    CURLM* m_multi = nullptr;
    std::map<CURL*, std::unique_ptr<HttpEasyHandle>> m_clients;
    bool m_performing = false;
    bool m_unsettled = false;
    bool m_active = false;
};
