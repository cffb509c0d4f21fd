/*
 * Holds owned copies of items in a fixed pointer array; top marks the newest, and slots above it
 * stay null.
 */
#include "editor/undo.h"

#include <cstring>

UndoStack::~UndoStack() { clear(); }

// The default member values make top -1 here, so the assignment's clear finds nothing to delete.
UndoStack::UndoStack(const UndoStack& other) { *this = other; }

UndoStack& UndoStack::operator=(const UndoStack& other) {
    if (this == &other) return *this;
    clear();
    for (int i = 0; i <= other.top; ++i) items[i] = new UndoItem(*other.items[i]);
    top = other.top;
    return *this;
}

void UndoStack::push(const UndoItem& item) {
    if (top == capacity - 1) {
        UndoItem* oldest = items[0];
        // At 1000 items, 999 pointers move down and the oldest object lands in slot 999.
        std::memmove(&items[0], &items[1], sizeof(items[0]) * (capacity - 1));
        items[top] = oldest;
    } else {
        items[++top] = new UndoItem;
    }
    *items[top] = item;
}

bool UndoStack::peek(UndoItem& out) const {
    if (top < 0) return false;
    out = *items[top];
    return true;
}

void UndoStack::pop() {
    if (top < 0) return;
    delete items[top];
    items[top--] = nullptr;
}

void UndoStack::clear() {
    while (top >= 0) pop();
}
