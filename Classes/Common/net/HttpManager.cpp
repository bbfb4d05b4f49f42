// The handle map holds every handle from its registration until its clean-up; a released handle (client
// null) or one still to be added is settled right after curl_multi_perform, so a done message is read
// only for handles whose transfers are still running.
#include "Classes/Common/net/HttpManager.h"

#include <utility>

#include "Classes/Common/net/HttpClient.h"

namespace {

// As on the original platform, libcurl's global set-up happens during static initialisation.
[[maybe_unused]] const CHttpManager* const kCreatedAtStart = CHttpManager::getInstance();

}  // namespace

HttpEasyHandle::~HttpEasyHandle() {
    if (curl != nullptr) curl_easy_cleanup(curl);
    curl_slist_free_all(headerList);
}

CHttpManager* CHttpManager::getInstance() {
    static CHttpManager instance;
    return &instance;
}

CHttpManager::CHttpManager() {
    curl_global_init(CURL_GLOBAL_ALL);
    m_multi = curl_multi_init();
}

CHttpManager::~CHttpManager() {
    // libcurl wants every easy handle out of the multi handle before curl_multi_cleanup.
    for (auto& [curl, handle] : m_clients) {
        if (handle->client != nullptr) handle->client->DetachFromManager();
        if (handle->added) curl_multi_remove_handle(m_multi, curl);
    }
    m_clients.clear();
    curl_multi_cleanup(m_multi);
    m_multi = nullptr;
    curl_global_cleanup();
}

bool CHttpManager::AddClient(std::unique_ptr<HttpEasyHandle> handle) {
    if (m_multi == nullptr || handle == nullptr || m_clients.count(handle->curl) != 0) return false;
    if (m_performing) {
        m_unsettled = true;
    } else {
        if (curl_multi_add_handle(m_multi, handle->curl) != CURLM_OK) return false;
        handle->added = true;
    }
    m_clients.emplace(handle->curl, std::move(handle));
    UpdateActivity();
    return true;
}

void CHttpManager::RemoveClient(HttpEasyHandle* handle) {
    if (handle == nullptr) return;
    const auto found = m_clients.find(handle->curl);
    if (found == m_clients.end() || found->second.get() != handle) return;
    handle->client = nullptr;
    if (m_performing) {
        m_unsettled = true;
        return;
    }
    if (handle->added) curl_multi_remove_handle(m_multi, handle->curl);
    m_clients.erase(found);
    UpdateActivity();
}

void CHttpManager::SettleHandles() {
    m_unsettled = false;
    std::vector<CHttpClient*> refused;
    for (auto it = m_clients.begin(); it != m_clients.end();) {
        HttpEasyHandle& handle = *it->second;
        if (handle.client == nullptr) {
            if (handle.added) curl_multi_remove_handle(m_multi, handle.curl);
            it = m_clients.erase(it);
            continue;
        }
        if (!handle.added) {
            if (curl_multi_add_handle(m_multi, handle.curl) == CURLM_OK) {
                handle.added = true;
            } else {
                refused.push_back(handle.client);
            }
        }
        ++it;
    }
    // A transfer started inside a callback whose handle libcurl then refused ends as one it could not start.
    for (CHttpClient* client : refused) client->OnTransferDone(CURLE_FAILED_INIT);
}

void CHttpManager::Poll(float) {
    if (m_multi == nullptr) return;
    m_performing = true;
    int running = 0;
    while (curl_multi_perform(m_multi, &running) == CURLM_CALL_MULTI_PERFORM) {
    }
    m_performing = false;
    if (m_unsettled) SettleHandles();
    int waiting = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &waiting)) {
        if (message->msg != CURLMSG_DONE) continue;
        // The message is gone once its handle leaves the multi handle: copy what it says first.
        CURL* const curl = message->easy_handle;
        const CURLcode result = message->data.result;
        const auto found = m_clients.find(curl);
        if (found == m_clients.end()) continue;
        if (CHttpClient* client = found->second->client) {
            client->OnTransferDone(result);  // releases the handle (and may start a new one)
        } else {
            if (found->second->added) curl_multi_remove_handle(m_multi, curl);
            m_clients.erase(found);
        }
    }
    UpdateActivity();
}

void CHttpManager::UpdateActivity() {
    const bool active = !m_clients.empty();
    if (active == m_active) return;
    m_active = active;
    UpdateList::global().SetNeedUpdate(this, active);
}
