// A small HTTP/1.1 server on 127.0.0.1 for download tests, started and stopped
// by the test. Routes map a path to a canned answer; "/stall" sends headers and
// part of a body, then holds the connection until the server stops.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kvtest {

class LoopbackHttpServer {
public:
    struct Answer {
        std::string statusLine = "HTTP/1.1 200 OK";
        std::string headers;  // extra header lines, each ending in \r\n
        std::string body;
        bool stall = false;   // send headers and body, then never finish
    };

    LoopbackHttpServer()
    {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(listen_, 16);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackHttpServer()
    {
        stop_ = true;
        thread_.join();
        for (auto& t : workers_)
            t.join();
        close(listen_);
    }

    void Route(const std::string& path, Answer answer)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        routes_[path] = std::move(answer);
    }
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Request targets received so far, as sent (escapes kept).
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    void Serve()
    {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            int fd = accept(listen_, nullptr, nullptr);
            if (fd < 0)
                continue;
            workers_.emplace_back([this, fd] { Handle(fd); });
        }
    }
    void Handle(int fd)
    {
        std::string request;
        char buf[2048];
        for (int i = 0; i < 200 && request.find("\r\n\r\n") == std::string::npos && !stop_; ++i) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            request.append(buf, std::size_t(n));
        }
        std::string target = "/";
        auto sp1 = request.find(' ');
        auto sp2 = request.find(' ', sp1 + 1);
        if (sp1 != std::string::npos && sp2 != std::string::npos)
            target = request.substr(sp1 + 1, sp2 - sp1 - 1);
        Answer a;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(target);
            auto it = routes_.find(target);
            if (it != routes_.end())
                a = it->second;
            else
                a = {"HTTP/1.1 404 Not Found", "", "no such page"};
        }
        std::string out = a.statusLine + "\r\n" + a.headers;
        if (!a.stall)
            out += "Content-Length: " + std::to_string(a.body.size()) + "\r\nConnection: close\r\n";
        out += "\r\n" + a.body;
        send(fd, out.data(), out.size(), MSG_NOSIGNAL);
        while (a.stall && !stop_)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        close(fd);
    }

    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::map<std::string, Answer> routes_;
    std::vector<std::string> requests_;
};

}  // namespace kvtest
