#pragma once

// The network library's log: the network debug channel ("-tty network").
void net_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
